// The four-plane print job and Print Setup against the fake driver library:
// the calling order, every refusal, the rows handed over and the library's
// loads and unloads.
#include "print_job_fixture.h"

#include <cerrno>
#include <functional>

#include "app/printing/PlanePrintJob.h"
#include "app/printing/PrintSetup.h"
#include "resources/app/AppStrings.h"
#include "resources/engine/EngineStrings.h"

namespace corvale::test {
namespace {

// One row is a whole job: the test installs variant, scripts answers, sends planes of width x
// height to model, then compares the library's trace, the messages and the load state.
struct JobCase {
    const char* name;
    int width, height;
    const char* answers; // the fake library's answers
    // This library is installed for kR920AModel in every row, while the job asks for model. The
    // row with model 1 therefore finds nothing, although a library is installed.
    const char* variant; // the library installed for the model
    int model;
    const char* calls;   // what the library saw
    std::vector<int> messages;
    bool leftLoaded;
};

// A scripted answer list starts over when it runs out: with QelCanWriteNext=0 0 1 and three rows,
// the trace shows 0, 0, 1 three times, nine polls in all. The refused start is the one row that
// ends with the library still loaded, and it has no message from the program.
const JobCase kJobCases[] = {
    {"a 100 x 1 design is one row of 16-byte buffers", 100, 1, "", "fake_qel", kR920AModel,
     "load, start 100x1 1, can 1, write 1, flush 1, unload", {IDS_PRINT_COMPLETED}, false},
    {"not yet: the same row is offered again", 40, 3, "QelCanWriteNext=0 0 1\n", "fake_qel", kR920AModel,
     "load, start 40x3 1, can 0, can 0, can 1, write 1, can 0, can 0, can 1, write 1, can 0, can 0, can 1, "
     "write 1, flush 1, unload",
     {IDS_PRINT_COMPLETED}, false},
    {"the flush is polled until it answers 1", 33, 1, "QelTaskFlush=0 0 0 1\n", "fake_qel", kR920AModel,
     "load, start 33x1 1, can 1, write 1, flush 0, flush 0, flush 0, flush 1, unload", {IDS_PRINT_COMPLETED},
     false},
    {"refused at start: only the library's own message", 8, 2, "QelStartTask=0\n", "fake_qel", kR920AModel,
     "load, start 8x2 0", {}, true},
    {"the job ended by the library", 8, 2, "QelCanWriteNext=1 -1\n", "fake_qel", kR920AModel,
     "load, start 8x2 1, can 1, write 1, can -1, cancel, unload", {IDS_PRINT_CANCELED}, false},
    {"a row refused", 8, 3, "QelWriteOne=1 -1\n", "fake_qel", kR920AModel,
     "load, start 8x3 1, can 1, write 1, can 1, write -1, cancel, unload", {IDS_PRINT_CANCELED}, false},
    {"the flush failed", 8, 1, "QelTaskFlush=0 -1\n", "fake_qel", kR920AModel,
     "load, start 8x1 1, can 1, write 1, flush 0, flush -1, cancel, unload", {IDS_PRINT_CANCELED}, false},
    {"model 18 selects no library", 8, 1, "", "fake_qel", 18, "",
     {IDS_PRINTER_NOT_INSTALLED, IDS_PRINT_CANCELED}, false},
    {"model -1 selects no library", 8, 1, "", "fake_qel", -1, "",
     {IDS_PRINTER_NOT_INSTALLED, IDS_PRINT_CANCELED}, false},
    {"the model's library is not installed", 8, 1, "", "fake_qel", 1, "",
     {IDS_PRINTER_NOT_INSTALLED, IDS_PRINT_CANCELED}, false},
    {"a library lacking only QelWriteOne is still cancelled", 8, 1, "", "fake_qel_without_QelWriteOne",
     kR920AModel, "load, cancel, unload", {IDS_DLL_INTERFACE_ERROR, IDS_PRINT_CANCELED}, false},
    {"a library lacking QelStartTask", 8, 1, "", "fake_qel_without_QelStartTask", kR920AModel, "load, unload",
     {IDS_DLL_INTERFACE_ERROR, IDS_PRINT_CANCELED}, false},
    {"a library lacking QelCancelTask", 8, 1, "", "fake_qel_without_QelCancelTask", kR920AModel,
     "load, unload", {IDS_DLL_INTERFACE_ERROR, IDS_PRINT_CANCELED}, false},
};

TEST_F(PrintJobTest, EveryAnswerOfTheLibrary)
{
    for (const JobCase& c : kJobCases) {
        SCOPED_TRACE(c.name);
        // GoogleTest has already run SetUp once before the body, so each row first tears that
        // fixture down and builds a new one. The last row's fixture is left for the framework's
        // own TearDown.
        TearDown();
        SetUp();
        InstallLibrary(c.variant, kR920AModel);
        SetAnswers(c.answers);
        AddPlanes(c.width, c.height);
        CJobHost host;

        const bool freed = thePrintJob.SendToPrinter(Layers(), c.model);

        // Record is read once and kept, because a second reading would return only what the
        // library saw since this one.
        const LibraryRecord record = Record();
        EXPECT_EQ(record.calls, c.calls);
        EXPECT_EQ(services.MessageTexts(), Texts(c.messages));
        EXPECT_EQ(theDriverModule.IsLoaded(), c.leftLoaded);
        // The return value says whether this job freed the library. An empty trace counts as not
        // freed, so the rows that never load a library expect false.
        EXPECT_EQ(freed, record.calls.ends_with("unload"));
        // Every row written is the layers' row, in order, padded with zeros.
        for (size_t y = 0; y < record.rows.size(); ++y)
            EXPECT_EQ(record.rows[y], ExpectedRow(int(y))) << "row " << y;
        // A hundred one-bit pixels need 13 bytes, and the buffer handed over has 16, so the last 3
        // are padding. The record holds two hex digits per byte, hence 32 characters for each
        // plane.
        if (c.width == 100) {
            ASSERT_EQ(record.rows.size(), 1u);
            EXPECT_EQ(record.rows[0][0].size(), 2u * 16u);
        }
    }
}

TEST_F(PrintJobTest, OnlyFourOneBitLayersOfOneSizePrint)
{
    struct Layout {
        const char* name;
        std::vector<std::array<int, 3>> layers; // width, height, bits
        bool printable;
    };
    const Layout layouts[] = {
        {"four equal one-bit layers", {{9, 4, 1}, {9, 4, 1}, {9, 4, 1}, {9, 4, 1}}, true},
        {"layer 3 one pixel taller", {{9, 4, 1}, {9, 4, 1}, {9, 4, 1}, {9, 5, 1}}, false},
        {"layer 1 one pixel wider", {{9, 4, 1}, {10, 4, 1}, {9, 4, 1}, {9, 4, 1}}, false},
        {"five layers", {{9, 4, 1}, {9, 4, 1}, {9, 4, 1}, {9, 4, 1}, {9, 4, 1}}, false},
        {"three layers", {{9, 4, 1}, {9, 4, 1}, {9, 4, 1}}, false},
        {"layer 2 of eight bits", {{9, 4, 1}, {9, 4, 1}, {9, 4, 8}, {9, 4, 1}}, false},
        {"no document", {}, false},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        TearDown();
        SetUp();
        // The position in the list becomes the layer's index. For "no document" the loop adds
        // nothing, and the job is offered an empty list.
        for (size_t k = 0; k < layout.layers.size(); ++k)
            AddLayer(layout.layers[k][0], layout.layers[k][1], unsigned(k), layout.layers[k][2]);
        CJobHost host;
        // A library Print Setup left loaded stays loaded when nothing prints.
        RunPrintSetup(kR920AModel);
        // The result is dropped on purpose: reading the record discards the load and setup calls
        // of Print Setup, so the next reading holds only what the job did.
        Record();

        EXPECT_EQ(thePrintJob.SetPlanes(Layers()), layout.printable);
        thePrintJob.SendToPrinter(Layers(), kR920AModel);

        const std::string calls = Record().calls;
        if (layout.printable) {
            // The 21 characters reach up to the first digit of the 9 x 4 size. The leading unload
            // releases the copy Print Setup left behind, before the job loads its own.
            EXPECT_EQ(calls.substr(0, 21), "unload, load, start 9");
            EXPECT_EQ(services.MessageTexts(), Texts({IDS_PRINT_COMPLETED}));
        } else {
            // A layout that cannot print is turned down before the library is touched: no unload,
            // no load and no message.
            EXPECT_EQ(calls, "");
            EXPECT_TRUE(services.messages.empty());
            EXPECT_TRUE(theDriverModule.IsLoaded());
        }
    }
}

TEST_F(PrintJobTest, PrintSetupLeavesTheLibraryLoadedAndTheJobLoadsItAfresh)
{
    AddPlanes(16, 1);
    CJobHost host;
    RunPrintSetup(kR920AModel);
    EXPECT_EQ(Record().calls, "load, setup");
    EXPECT_TRUE(theDriverModule.IsLoaded());
    RunPrintSetup(kR920AModel);
    // Each reading of the record covers only the calls since the previous one, so this unload
    // belongs to the second Print Setup, which replaces the loaded copy instead of reusing it.
    EXPECT_EQ(Record().calls, "unload, load, setup");

    thePrintJob.SendToPrinter(Layers(), kR920AModel);
    EXPECT_EQ(Record().calls, "unload, load, start 16x1 1, can 1, write 1, flush 1, unload");
    EXPECT_FALSE(theDriverModule.IsLoaded());
    EXPECT_EQ(services.MessageTexts(), Texts({IDS_PRINT_COMPLETED}));
}

TEST_F(PrintJobTest, PrintSetupReportsEveryFailure)
{
    struct SetupCase {
        const char* name;
        const char* variant;
        int model;
        const char* calls;
        int message;
        bool leftLoaded;
    };
    // The first three rows fail before any load. In the last one the library loads but lacks the
    // setup entry point, and it stays loaded, whereas a print job that meets an interface error
    // unloads it.
    const SetupCase cases[] = {
        {"model 18", "fake_qel", 18, "", IDS_PRINTER_NOT_INSTALLED, false},
        {"model -1", "fake_qel", -1, "", IDS_PRINTER_NOT_INSTALLED, false},
        {"library not installed", "fake_qel", 0, "", IDS_PRINTER_NOT_INSTALLED, false},
        {"no QelDriverSet", "fake_qel_without_QelDriverSet", kR920AModel, "load", IDS_DLL_INTERFACE_ERROR, true},
    };
    for (const SetupCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        InstallLibrary(c.variant, kR920AModel);
        CJobHost host;
        RunPrintSetup(c.model);
        EXPECT_EQ(Record().calls, c.calls);
        EXPECT_EQ(services.MessageTexts(), Texts({c.message}));
        EXPECT_EQ(theDriverModule.IsLoaded(), c.leftLoaded);
    }
}

TEST_F(PrintJobTest, AFailureReadingTheLayersIsReportedAndTheTaskCancelled)
{
    // Layers far larger than the budget: rows come in from the swap file, and
    // the disk is full when resident tiles must make room.
    theTileCache.Init(1024, 0, (m_folder / "swap").string() + "/");
    for (int k = 0; k < 4; ++k) {
        auto image = std::make_unique<CRasterImage>();
        image->AllocateTiles(256, 64, 1, 1, 64, 8);
        // 256 one-bit pixels pack into 32 bytes, so a layer holds 32 x 64 = 2048 bytes and the
        // four together 8192. The fill byte differs by plane, from 0x5A to 0x5D.
        std::vector<uint8_t> row(32, uint8_t(0x5A + k));
        for (int y = 0; y < 64; ++y)
            image->PutPackedRow(row.data(), y);
        // The raw pointer must be taken before the move, which leaves image empty. m_layers keeps
        // the ownership.
        m_pointers.push_back(image.get());
        m_layers.push_back(std::move(image));
    }
    CJobHost host;
    // The error is switched on only after the layers are filled, because filling them may itself
    // write tiles to the swap file.
    theTileCache.SetSwapWriteError(ENOSPC);
    thePrintJob.SendToPrinter(Layers(), kR920AModel);
    // The tile cache is shared state, so the simulated error is lifted as soon as the job returns
    // and cannot reach later work.
    theTileCache.SetSwapWriteError(0);

    // The library is asked whether it can take a row before the layers are read, so the trace has
    // one can and no write. The task had already started, so it is cancelled before the unload.
    EXPECT_EQ(Record().calls, "load, start 256x64 1, can 1, cancel, unload");
    EXPECT_EQ(services.MessageTexts(),
              Texts({IDS_FILE_CAUSE_FIRST + CFileException::diskFull, IDS_PRINT_CANCELED}));
    // The host's progress display must be closed exactly once, on the failure path too.
    EXPECT_EQ(host.ended, 1);
    EXPECT_FALSE(theDriverModule.IsLoaded());
}

// A host that presses keys and runs the print button's idle update while the
// job steps its progress.
class CBusyHost : public CJobHost {
public:
    void ShowProgress(const std::string& text, int percent) override
    {
        CJobHost::ShowProgress(text, percent);
        // Calling an empty std::function throws, and the Esc test leaves idle unset.
        if (idle)
            idle();
    }
    std::function<void()> idle;
};

TEST_F(PrintJobTest, EscStopsTheJobAndCancelsTheTask)
{
    AddPlanes(8, 100);
    CBusyHost host;
    // One key is taken before each row. The three letters are ignored and let rows 0 to 2 through;
    // Esc then stops the job before the library is asked about a fourth.
    host.keys = {'a', 'b', 'c', CRecordingHost::kEsc};
    thePrintJob.SendToPrinter(Layers(), kR920AModel);
    EXPECT_EQ(Record().calls, "load, start 8x100 1, can 1, write 1, can 1, write 1, can 1, write 1, cancel, unload");
    EXPECT_EQ(services.MessageTexts(), Texts({IDS_USER_BREAK, IDS_PRINT_CANCELED}));
    // This has to be an ASSERT, since front() on an empty list is undefined.
    ASSERT_FALSE(host.begun.empty());
    EXPECT_EQ(host.begun.front(), "Sendto Printer");
    EXPECT_EQ(host.ended, 1);
}

TEST_F(PrintJobTest, TheJobPrintsTheDocumentItStartedWithWhileTheIdleUpdateMovesOn)
{
    AddPlanes(24, 200);
    std::vector<CRasterImage*> printed = Layers();
    // Another printable document, which the idle update records mid-job.
    std::vector<std::unique_ptr<CRasterImage>> other;
    std::vector<CRasterImage*> otherLayers;
    for (int k = 0; k < 4; ++k) {
        other.push_back(std::make_unique<CRasterImage>());
        // The size and depth match the printed document, so SetPlanes accepts these layers and a
        // job that followed them would still write 200 rows. Only the row contents could tell the
        // two apart.
        other.back()->CreateBlank(24, 200, 1, 0);
        otherLayers.push_back(other.back().get());
    }
    CBusyHost host;
    bool seenPrinting = false;
    host.idle = [&] {
        EXPECT_TRUE(thePrintJob.SetPlanes(otherLayers));
        // The value is overwritten at every progress step, so the check after the job sees the
        // state at the last one.
        seenPrinting = thePrintJob.IsPrinting(printed[3]) && !thePrintJob.IsPrinting(otherLayers[3]);
    };
    thePrintJob.SendToPrinter(printed, kR920AModel);
    const LibraryRecord record = Record();
    ASSERT_EQ(record.rows.size(), 200u);
    for (size_t y = 0; y < record.rows.size(); ++y)
        ASSERT_EQ(record.rows[y], ExpectedRow(int(y))) << "row " << y;
    EXPECT_TRUE(seenPrinting);
    EXPECT_FALSE(thePrintJob.IsPrinting(printed[3]));
    EXPECT_EQ(services.MessageTexts(), Texts({IDS_PRINT_COMPLETED}));
}

// The sample's separations as Pillow reads them: mode "1" packs a row most
// significant bit first with 1 for white, so inverted it is the ink.
std::vector<std::vector<std::string>> PillowInk(const std::vector<std::string>& files)
{
    // The script sits in single quotes for the shell, so the Python inside uses only double
    // quotes. It prints one line of hex digits per row and the word end after each file.
    std::string command = "/usr/bin/python3 -c '"
                          "import sys\n"
                          "from PIL import Image\n"
                          "for f in sys.argv[1:]:\n"
                          "    im = Image.open(f)\n"
                          "    assert im.mode == \"1\"\n"
                          "    w, h = im.size\n"
                          "    data = bytes(255 - b for b in im.tobytes())\n"
                          "    n = (w + 7) // 8\n"
                          "    for y in range(h):\n"
                          "        print(data[y * n:(y + 1) * n].hex())\n"
                          "    print(\"end\")\n"
                          "'";
    for (const std::string& f : files)
        command += " " + f;
    // The list starts with one open plane and every end opens another, so four files leave five
    // entries, the last of them empty.
    std::vector<std::vector<std::string>> planes(1);
    FILE* pipe = ::popen(command.c_str(), "r");
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded here
    // and the return follows by hand.
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr)
        return {};
    // One read takes at most 4095 characters, that is 4094 hex digits and the newline, or a row of
    // 2047 bytes. A wider row would arrive as two entries.
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        text.erase(text.find_last_not_of("\n") + 1);
        if (text == "end")
            planes.emplace_back();
        else
            planes.back().push_back(text);
    }
    EXPECT_EQ(::pclose(pipe), 0) << "python3-pil is required (scripts/setup.sh)";
    // Drops the plane opened by the last end. If the script stops early, the unfinished plane goes
    // instead, and the caller's check for four planes fails.
    planes.pop_back();
    return planes;
}

TEST_F(PrintJobTest, TheSampleDesignReachesTheLibraryAsPillowReadsIt)
{
    std::vector<std::string> files;
    // The order fixes the layer index: cyan is 0 and black is 3, both in the job and in the ink it
    // is compared with.
    for (const char* colour : {"cyan", "magenta", "yellow", "black"}) {
        files.push_back(std::string(CORVALE_SOURCE_DIR) + "/samples/motif-" + colour + ".pcx");
        auto image = std::make_unique<CRasterImage>();
        image->LoadFromFile(files.back());
        m_pointers.push_back(image.get());
        m_layers.push_back(std::move(image));
    }
    const auto ink = PillowInk(files);
    ASSERT_EQ(ink.size(), 4u);
    CJobHost host;
    thePrintJob.SendToPrinter(Layers(), kR920AModel);
    const LibraryRecord record = Record();
    EXPECT_EQ(services.MessageTexts(), Texts({IDS_PRINT_COMPLETED}));
    ASSERT_EQ(record.rows.size(), ink[0].size());
    for (size_t y = 0; y < record.rows.size(); ++y) {
        // Whole strings are compared, so the sample's packed row must fill the library's buffer
        // without padding. A width of 100 would give 26 digits from Pillow against 32 from the
        // library.
        for (size_t k = 0; k < 4; ++k)
            ASSERT_EQ(record.rows[y][k], ink[k][y]) << "layer " << k << " row " << y;
    }
}

} // namespace
} // namespace corvale::test
