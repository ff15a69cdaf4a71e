// Start-up and exit: the profile values read and written, the command line,
// start-ups that fail before any window.
#include "app_fixture.h"

#include <QMdiArea>

#include "app/ChildFrame.h"
#include "app/MirelDoc.h"
#include "engine/RasterImage.h"
#include "resources/app/AppCommands.h"
#include "resources/app/AppStrings.h"

namespace corvale::test {
namespace {

// Runs the program from start to exit through StartProgram and StopProgram, and checks what it
// leaves in the profile, the message list and the exit status. A test stores its profile values
// first, because the start reads them, looks at theApp while the program runs, and reads the
// profile again after StopProgram, which writes the pen colours after an ordinary start. theApp
// outlives a single test, so the print hook and the new-image settings are set again at the end of
// the tests that change them. The last test calls CreateImageDocument directly and steers it
// through fields of theApp.
class StartupTest : public AppTest {};

TEST_F(StartupTest, ProfileValuesAsRead)
{
    struct Case {
        const char* key;
        const char* stored; // nullptr: absent
        int expected;       // the byte or index the program holds
    };
    // Colour bytes are the value modulo 256; an index below zero is -1 (none).
    const Case cases[] = {
        {"Fr", "300", 44}, {"Fr", "-1", 255}, {"Fr", nullptr, 0},     {"Fg", "256", 0},
        {"Fb", "17", 17},  {"Br", nullptr, 255}, {"Bg", "-2", 254},  {"Bb", "0x1FF", 255},
        {"FIndex", "-7", -1}, {"FIndex", "-1", -1}, {"FIndex", nullptr, 0}, {"FIndex", "12", 12},
        {"BIndex", nullptr, 255}, {"BIndex", "-300", -1},
    };
    // The profile is removed for each case, so the start finds at most the one key under test and
    // nothing written by the previous exit. "300" gives 300 - 256 = 44, "-2" gives 254, and the
    // hexadecimal "0x1FF" is 511, which gives 255.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.stored ? c.stored : "(none)"));
        std::filesystem::remove(Profile());
        if (c.stored != nullptr)
            WriteProfile("PenColor", c.key, c.stored);
        ASSERT_TRUE(StartProgram());
        const std::string key = c.key;
        int held = 0;
        // Red is the low byte of a colour, green bits 8 to 15 and blue bits 16 to 23. The two
        // indexes are compared whole, because -1 (none) must stay distinct from the 255 an absent
        // BIndex gives.
        if (key == "Fr") held = int(theApp.m_crForeColor & 0xFF);
        if (key == "Fg") held = int(theApp.m_crForeColor >> 8 & 0xFF);
        if (key == "Fb") held = int(theApp.m_crForeColor >> 16 & 0xFF);
        if (key == "Br") held = int(theApp.m_crBackColor & 0xFF);
        if (key == "Bg") held = int(theApp.m_crBackColor >> 8 & 0xFF);
        if (key == "Bb") held = int(theApp.m_crBackColor >> 16 & 0xFF);
        if (key == "FIndex") held = theApp.m_nForeIndex;
        if (key == "BIndex") held = theApp.m_nBackIndex;
        EXPECT_EQ(held, c.expected);
        // Before the start the profile held at most the case's own key, so the start itself has
        // written this value.
        EXPECT_EQ(ReadProfile("ZivezoLayer", "TypeSel"), "4");
        StopProgram();
        // At exit the values held are written back, whatever was stored.
        EXPECT_EQ(ReadProfile("PenColor", c.key), std::to_string(c.expected));
    }
}

TEST_F(StartupTest, ExitWritesThePenColoursAndKeepsThePrinterModel)
{
    WriteProfile("Printer", "Model", "7");
    ASSERT_TRUE(StartProgram());
    EXPECT_EQ(theApp.m_nPrinterModel, 7);
    // Six different bytes, so that a swapped channel would show: 0x332211 is red 0x11 = 17, green
    // 0x22 = 34 and blue 0x33 = 51.
    theApp.m_crForeColor = 0x00332211;
    theApp.m_crBackColor = 0x00665544;
    theApp.m_nForeIndex = 3;
    theApp.m_nBackIndex = -1;
    StopProgram();
    const std::pair<const char*, const char*> written[] = {
        {"Fr", "17"}, {"Fg", "34"}, {"Fb", "51"}, {"Br", "68"},
        {"Bg", "85"}, {"Bb", "102"}, {"FIndex", "3"}, {"BIndex", "-1"},
    };
    for (const auto& [key, value] : written)
        EXPECT_EQ(ReadProfile("PenColor", key), value) << key;
    // Written in the order of the exit: a fresh section lists the keys so.
    EXPECT_EQ(profile::GetKeys(Profile(), "PenColor"),
              (std::vector<std::string>{"Fr", "Fg", "Fb", "Br", "Bg", "Bb", "BIndex", "FIndex"}));
    EXPECT_EQ(ReadProfile("Printer", "Model"), "7");
    EXPECT_EQ(exitStatus, 0);
}

TEST_F(StartupTest, FileNameAloneOpensNothing)
{
    const std::filesystem::path design = std::filesystem::path(CORVALE_SOURCE_DIR) / "samples" / "motif.group";
    // "/p" is a switch only as the whole token; a path starting with a slash is a path.
    ASSERT_TRUE(StartProgram({design.string()}));
    // The start succeeds and the frame is shown, yet the named file is neither opened nor reported
    // in a message.
    EXPECT_TRUE(theApp.DocTemplate().Documents().empty());
    EXPECT_TRUE(Frame().MdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(Frame().CurrentMenu(), IDR_MAINFRAME);
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(StartupTest, NoSwapFileEndsBeforeAnyWindowAndLeavesPenColor)
{
    WriteProfile("PenColor", "Fr", "9");
    // The profile's folder and TMPDIR both name folders under root that this test does not create,
    // so neither can take the swap file.
    WriteProfile("SystemSetUp", "TmpDisk", (root / "missing" / "").string());
    setenv("TMPDIR", (root / "missing-too").c_str(), 1);
    EXPECT_FALSE(StartProgram());
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, LoadString(IDS_NO_SWAP_FILE));
    StopProgram();
    EXPECT_NE(exitStatus, 0);
    EXPECT_EQ(ReadProfile("PenColor", "Fr"), "9");
    // Fr would read 9 even if the exit had written it back unchanged; the absent Fg is what proves
    // that no colour was written.
    EXPECT_EQ(ReadProfile("PenColor", "Fg"), "<none>");
}

TEST_F(StartupTest, CommandLinePrintEndsWithoutShowingTheWindowOrWritingColours)
{
    // An ordinary exit would turn this into 44, so reading 300 again after each token shows that
    // the colours were left alone.
    WriteProfile("PenColor", "Fr", "300");
    for (const char* token : {"/p", "-p", "/P", "-pt"}) {
        SCOPED_TRACE(token);
        EXPECT_FALSE(StartProgram({token, (root / "absent.pcx").string()}));
        // Unlike the start without a swap file, this one returns false with the frame already
        // created, though still hidden.
        ASSERT_NE(theApp.m_pMainWnd, nullptr);
        EXPECT_FALSE(Frame().isVisible());
        StopProgram();
        // A file that does not open prints nothing: a failure.
        EXPECT_EQ(exitStatus, 1);
        EXPECT_EQ(ReadProfile("PenColor", "Fr"), "300");
        EXPECT_EQ(ReadProfile("ZivezoLayer", "TypeSel"), "<none>");
    }
}

TEST_F(StartupTest, CommandLinePrintOpensAndPrintsTheFile)
{
    const std::string design = (std::filesystem::path(CORVALE_SOURCE_DIR) / "samples" / "motif.group").string();
    std::vector<std::string> printed;
    // Takes the place of printing and notes the file name, layer count and printer name; its true
    // result leads to exit status 0. It refers to the local vector, so it has to be taken out of
    // theApp before the test returns.
    theApp.m_printFromCommandLine = [&](CMirelDoc& document, const CCommandLineInfo& info) {
        printed.push_back(info.m_strFileName + " " + std::to_string(document.m_nLayerCount) + " " +
                          info.m_strPrinterName);
        return true;
    };
    EXPECT_FALSE(StartProgram({"-pt", design, "Office"}));
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_EQ(printed, std::vector<std::string>{design + " 4 Office"});
    EXPECT_EQ(theApp.DocTemplate().Documents().size(), 1u);
    // As the program ends after a failed start: the frame is deleted without being closed,
    // and the printed document goes with it.
    delete theApp.m_pMainWnd;
    EXPECT_TRUE(theApp.DocTemplate().Documents().empty());
    StopProgram();
    theApp.m_printFromCommandLine = nullptr;
    EXPECT_EQ(exitStatus, 0);
}

TEST_F(StartupTest, CreateImageDocument)
{
    ASSERT_TRUE(StartProgram());
    struct Case {
        int width, height, bits;
        int message; // 0: a document
    };
    const Case cases[] = {
        {0, 10, 8, IDS_TOO_SMALL_SIZE}, {10, -1, 8, IDS_TOO_SMALL_SIZE}, {10, 10, 4, IDS_INCORRECT_BIT_COUNT},
        {10, 10, 32, IDS_INCORRECT_BIT_COUNT}, {30, 20, 1, 0}, {30, 20, 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits));
        // The refused cases compare the whole message list, so messages of an earlier case must be
        // gone.
        services.messages.clear();
        theApp.m_nNewWidth = c.width;
        theApp.m_nNewHeight = c.height;
        theApp.m_nNewBits = c.bits;
        CMirelDoc* document = theApp.CreateImageDocument();
        if (c.message != 0) {
            EXPECT_EQ(document, nullptr);
            EXPECT_EQ(services.MessageTexts(), std::vector<std::string>{LoadString(c.message)});
            continue;
        }
        ASSERT_NE(document, nullptr);
        EXPECT_TRUE(services.messages.empty());
        ASSERT_EQ(document->m_nLayerCount, 1);
        EXPECT_EQ(document->m_layers[0]->GetWidth(), c.width);
        EXPECT_EQ(document->m_layers[0]->GetBitsPerPixel(), c.bits);
    }
    // A pending image becomes layer 0 of the new document, whatever the new-image settings,
    // marked modified, and is adopted once.
    auto* pending = new CRasterImage;
    pending->CreateBlank(7, 5, 8, 0xFFFFFF);
    // Cleared first, so that the 1 expected below can only come from the adoption.
    pending->m_bModified = 0;
    theApp.m_pPendingImage = pending;
    // The first case above shows a width of 0 being refused; a document made in spite of it shows
    // that a pending image bypasses the settings.
    theApp.m_nNewWidth = 0;
    CMirelDoc* document = theApp.CreateImageDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->m_nLayerCount, 1);
    // The layer is the same object, not a copy, so the document now holds it and the test must not
    // delete it.
    EXPECT_EQ(document->m_layers[0], pending);
    EXPECT_EQ(pending->m_bModified, 1);
    EXPECT_EQ(theApp.m_pPendingImage, nullptr);
    // Replaces the width of 0, which would make a later call without a pending image fail.
    theApp.m_nNewWidth = 1000;
    theApp.m_nNewHeight = 1000;
    theApp.m_nNewBits = 8;
}

} // namespace
} // namespace corvale::test
