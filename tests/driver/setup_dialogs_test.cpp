// Print Setup and Important Setup, headless, against the in-process emulated
// printer: data exchange and checks, the option bits, the media names, More
// with its warning, the Ok button, the spin step, and the head geometry read
// from and written to the printer.
#include "dialog_fixture.h"

#include "driver/DeviceLink.h"
#include "driver/DriverSettings.h"
#include "driver/HeadGeometry.h"
#include "driver/ImportantSetupDlg.h"
#include "driver/PrintSetupDlg.h"
#include "driver/models/ModelProfile.h"
#include "emulator/PrinterEmulator.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "resources/driver/DriverStrings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace corvale::testing {
namespace {

using emulator::CPrinterEmulator;
using emulator::EmulatorOptions;
using emulator::Fault;
using emulator::PrinterModel;
using Important = CImportantSetupDlg;
using PrintSetup = CPrintSetupDlg;

// Every test here drives the dialog objects directly through a fake view, with no window. Edits go
// into the view's texts, checks and selections by control id, then a button handler is called and
// its effects are read back.
class SetupDialogsTest : public DialogLogicTest {
protected:
    // Important Setup opened over the settings, as More opens it.
    void Open(Important& dlg)
    {
        // The settings are loaded before OnInitDialog, which puts them into the controls. A failed
        // ASSERT_TRUE returns only from Open, not from the test that called it.
        dlg.FromSettings(theDriverSettings);
        dlg.Attach(&m_view);
        ASSERT_TRUE(dlg.OnInitDialog());
    }
};

TEST_F(SetupDialogsTest, PrintSetupShowsTheSettingsHidesByOptionAndListsTheMediaNames)
{
    // One name is stored beforehand and the others are left out, so the test can tell a name read
    // from the INI file from one filled in by the dialog.
    profile::WriteString(CDriverSettings::IniPath(), "Media Name", "Media3", "Cotton 140");
    theDriverSettings.m_nPrintMODE = 5;
    theDriverSettings.m_nMediaNow = 12;
    theDriverSettings.m_nCOLORMUSED = 0;
    theDriverSettings.m_nHeadCounts = 1;
    // The options are bits: 1 hides the print mode list and its label, 2 hides the bidirection
    // check, and 3 is both. 4 sets neither bit, so everything stays shown.
    const struct {
        int options;
        bool mode, bidirection;
    } cases[] = {{0, true, true}, {1, false, true}, {2, true, false}, {3, false, false}, {4, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // A new view and dialog for each case, so a control hidden by one option value cannot look
        // hidden in the next.
        CFakeView view;
        PrintSetup dlg;
        dlg.m_nOptions = c.options;
        dlg.FromSettings(theDriverSettings);
        dlg.Attach(&view);
        ASSERT_TRUE(dlg.OnInitDialog());
        for (int id : {PrintSetup::kModeList, PrintSetup::kModeLabel}) {
            EXPECT_EQ(view.Shown(id), c.mode);
            EXPECT_EQ(view.Enabled(id), c.mode);
        }
        EXPECT_EQ(view.Shown(PrintSetup::kBidirection), c.bidirection);
        EXPECT_EQ(view.Enabled(PrintSetup::kBidirection), c.bidirection);
        // The selection is filled in even where the list is hidden: with options 1 the mode list
        // is not shown but still holds 5.
        EXPECT_EQ(view.selections[PrintSetup::kModeList], 5);
        EXPECT_EQ(view.selections[PrintSetup::kMediaList], 12);
        EXPECT_EQ(view.selections[PrintSetup::kHeadsList], 1);
        EXPECT_EQ(view.checks[PrintSetup::kMagenta], 0);
        EXPECT_EQ(view.checks[PrintSetup::kCyan], 1);
        ASSERT_EQ(view.lists[PrintSetup::kMediaList].size(), 15u);
        EXPECT_EQ(view.lists[PrintSetup::kMediaList][3], "Cotton 140");
        EXPECT_EQ(view.lists[PrintSetup::kMediaList][14], "Media14");
    }
    // The fallback passed here is empty, so "Media10" must come from the file: opening the dialog
    // stored the missing default names. The name that was already there is kept.
    EXPECT_EQ(profile::GetString(CDriverSettings::IniPath(), "Media Name", "Media10", ""), "Media10");
    EXPECT_EQ(profile::GetString(CDriverSettings::IniPath(), "Media Name", "Media3", ""), "Cotton 140");
}

TEST_F(SetupDialogsTest, EnterMovesTheFocusAndOnlyTheOkButtonCloses)
{
    // FromSettings is left out on purpose of the checks below: yellow 1 and print offset 10 are
    // never edited in the view, so they arrive in s without any input from the test.
    PrintSetup setup;
    setup.Attach(&m_view);
    setup.OnInitDialog();
    // OnOK is what Enter reaches. It moves the focus on by one control and leaves the result at 0,
    // so the dialog stays open; closing is left to OnOkButton.
    setup.OnOK();
    EXPECT_EQ(m_view.nextControls, 1);
    EXPECT_EQ(m_view.result, 0);
    m_view.selections[PrintSetup::kModeList] = 6;
    m_view.checks[PrintSetup::kBidirection] = 1;
    m_view.checks[PrintSetup::kBlack] = 0;
    m_view.selections[PrintSetup::kMediaList] = 14;
    m_view.selections[PrintSetup::kHeadsList] = 0;
    setup.OnOkButton();
    EXPECT_EQ(m_view.result, kIdOk);
    CDriverSettings s;
    setup.ToSettings(s);
    EXPECT_EQ(s.m_nPrintMODE, 6);
    EXPECT_EQ(s.m_nBIDIRECTION, 1);
    EXPECT_EQ(s.m_nCOLORKUSED, 0);
    EXPECT_EQ(s.m_nCOLORYUSED, 1);
    EXPECT_EQ(s.m_nMediaNow, 14);
    EXPECT_EQ(s.m_nHeadCounts, 0);
    EXPECT_EQ(s.m_nPrintOffset, 10);

    CFakeView view;
    Important important;
    important.Attach(&view);
    important.OnInitDialog();
    important.OnOK();
    EXPECT_EQ(view.nextControls, 1);
    EXPECT_EQ(view.result, 0);
}

TEST_F(SetupDialogsTest, MoreAsksFirstWritesTheHeadCountAndTheFeedCompensationOfTheShownChoice)
{
    PrintSetup setup;
    setup.FromSettings(theDriverSettings);
    setup.Attach(&m_view);
    setup.OnInitDialog();
    // These choices are made only in the view, after the settings were loaded. The 17 stored for
    // mode 4 and media 11 is found later only if OnMore reads the controls first.
    m_view.selections[PrintSetup::kModeList] = 4;
    m_view.selections[PrintSetup::kMediaList] = 11;
    m_view.selections[PrintSetup::kHeadsList] = 1;
    theDriverSettings.SetXComp(4, 11, 17);

    // The answer is no: the question is asked, but no dialog runs and the head count is not
    // written, so the lookup gives its fallback "none".
    m_ui.answers = {false};
    setup.OnMore();
    EXPECT_EQ(m_ui.questions, std::vector<std::string>{"1\tWarning : Change those parameters becarelly"});
    EXPECT_EQ(m_ui.modalRuns, 0);
    EXPECT_EQ(profile::GetString(CDriverSettings::IniPath(), "Parameters", "HeadCounts", "none"), "none");

    int shownFeed = 0;
    // Takes the place of the modal run. The cast to a reference throws std::bad_cast if More opens
    // any other dialog. The feed value is changed before Cancel, so the checks can show that the
    // change is dropped.
    m_ui.runDialog = [&](CDriverDialog& d) {
        auto& important = dynamic_cast<Important&>(d);
        shownFeed = important.m_nFeedComp;
        important.m_nFeedComp = -3;
        return kIdCancel;
    };
    m_ui.answers = {true};
    setup.OnMore();
    EXPECT_EQ(shownFeed, 17);
    // The head count is saved once the warning is accepted, even though Important Setup was then
    // cancelled. The feed compensation waits for that dialog's Ok.
    EXPECT_EQ(theDriverSettings.m_nHeadCounts, 1);
    EXPECT_EQ(profile::GetInt(CDriverSettings::IniPath(), "Parameters", "HeadCounts", -1), 1);
    EXPECT_EQ(theDriverSettings.XComp(4, 11), 17);
    EXPECT_EQ(profile::GetString(CDriverSettings::IniPath(), "Media11", "XComp4", "none"), "none");

    // The same edit closed with Ok reaches both the settings in memory and the INI file, where the
    // section names the media and the key the mode: Media11, XComp4. Print Setup itself stays
    // open.
    m_ui.runDialog = [&](CDriverDialog& d) {
        dynamic_cast<Important&>(d).m_nFeedComp = -3;
        return kIdOk;
    };
    m_ui.answers = {true};
    setup.OnMore();
    EXPECT_EQ(theDriverSettings.XComp(4, 11), -3);
    EXPECT_EQ(profile::GetInt(CDriverSettings::IniPath(), "Media11", "XComp4", 0), -3);
    EXPECT_EQ(m_view.result, 0);
}

TEST_F(SetupDialogsTest, HeadEditsFollowTheHeadCount)
{
    // The lists name the edits that must be disabled: none for 2, eight for 1, sixteen for 0. Each
    // smaller value also disables everything the larger one does.
    const struct {
        int headCounts;
        std::vector<int> disabled;
    } cases[] = {
        {2, {}},
        {1, {8016, 8025, 4014, 4015, 4002, 4005, 4017, 4018}},
        {0, {8016, 8025, 4014, 4015, 4002, 4005, 4017, 4018, 8012, 8024, 8027, 4019, 4001, 4004, 4007, 4021}},
    };
    for (const auto& c : cases) {
        theDriverSettings.m_nHeadCounts = c.headCounts;
        CFakeView view;
        Important dlg;
        dlg.Attach(&view);
        dlg.OnInitDialog();
        const auto& l = Important::Layout();
        std::vector<int> disabled;
        for (int h = 0; h < 12; ++h)
            for (int id : {l.x[h], l.biComp[h]})
                if (!view.Enabled(id))
                    disabled.push_back(id);
        // The ids were gathered head by head and the expected ones are listed by group, so both
        // are sorted before they are compared.
        std::sort(disabled.begin(), disabled.end());
        std::vector<int> expected = c.disabled;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(disabled, expected) << c.headCounts;
        for (int id : {8010, 8013, 8014, 8015, 8011, 4000})
            EXPECT_TRUE(view.Enabled(id));
    }
}

TEST_F(SetupDialogsTest, OkChecksTheRangesAsksAndSavesTheGeometry)
{
    Important dlg;
    Open(dlg);
    const auto& l = Important::Layout();
    EXPECT_EQ(m_view.texts[l.x[5]], "1276");
    // Out of range, or not a number: the dialog stays and nothing is saved.
    const struct {
        int id;
        const char* text;
        const char* message;
    } bad[] = {
        {8015, "4001", "0\tPlease enter an integer between -1000 and 4000."},
        {4015, "-1001", "0\tPlease enter an integer between -1000 and 4000."},
        {4000, "1.5", "0\tPlease enter an integer."},
        {4009, "", "0\tPlease enter an integer."},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.id);
        // The valid text is put back after each case. Otherwise the next Ok could stop at the
        // earlier bad edit and report the wrong control.
        const std::string kept = m_view.texts[b.id];
        m_view.texts[b.id] = b.text;
        dlg.OnOkButton();
        EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{b.message});
        EXPECT_EQ(m_view.focus, b.id);
        EXPECT_EQ(m_view.result, 0);
        EXPECT_TRUE(m_ui.questions.empty());
        m_view.texts[b.id] = kept;
    }
    // Exactly the limits, which are accepted: 4001 and -1001 were refused above, each one step
    // outside.
    m_view.texts[8015] = "4000";
    m_view.texts[4015] = "-1000";
    m_view.texts[4018] = "-7";
    m_view.checks[8023] = 1;
    m_view.selections[Important::kPortList] = 1;
    // The first Ok passes the checks but is answered no, so the dialog stays and there is still no
    // INI file. The second, with the same edits, is answered yes, closes the dialog and saves.
    m_ui.answers = {false, true};
    dlg.OnOkButton();
    EXPECT_EQ(m_view.result, 0);
    EXPECT_FALSE(std::filesystem::exists(CDriverSettings::IniPath()));
    dlg.OnOkButton();
    EXPECT_EQ(m_view.result, kIdOk);
    EXPECT_EQ(m_ui.questions.size(), 2u);
    const auto ini = CDriverSettings::IniPath();
    EXPECT_EQ(profile::GetInt(ini, "Parameters", "SysGroupY4", 0), 4000);
    // The numbers in the keys count from 1 and the array from 0, so SysHeadX12 is m_nSysHeadX[11].
    EXPECT_EQ(profile::GetInt(ini, "Parameters", "SysHeadX12", 0), -1000);
    EXPECT_EQ(profile::GetInt(ini, "Parameters", "SysBiComp12X", 0), -7);
    EXPECT_EQ(profile::GetInt(ini, "Parameters", "INGOREPTY", 0), 1);
    EXPECT_EQ(profile::GetInt(ini, "Parameters", "ComPORT", 0), 1);
    EXPECT_EQ(theDriverSettings.m_nSysHeadX[11], -1000);
}

TEST_F(SetupDialogsTest, FourHeadOkWantsTheHeadsInOrder)
{
    Use(kQXR580);
    Important dlg;
    Open(dlg);
    const auto& l = Important::Layout();
    EXPECT_EQ(m_view.texts[l.x[0]], "82");
    // 81 lies before the first head's 82, so Ok stops with an error before it asks. An equal 82 is
    // accepted below: positions may repeat but not fall.
    m_view.texts[l.x[1]] = "81";
    dlg.OnOkButton();
    EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"13\tError Parameter"});
    EXPECT_TRUE(m_ui.questions.empty());
    m_view.texts[l.x[1]] = "82";
    m_view.texts[l.y[3]] = "-9";
    m_ui.answers = {true};
    dlg.OnOkButton();
    EXPECT_EQ(m_view.result, kIdOk);
    const auto ini = CDriverSettings::IniPath();
    EXPECT_EQ(profile::GetInt(ini, "Parameters", "SysNozzle2X", 0), 82);
    EXPECT_EQ(profile::GetInt(ini, "Parameters", "SysNozzle4Y", 0), -9);
    EXPECT_EQ(profile::GetInt(ini, "Parameters", "SysNozzle4X", 0), 995);
}

TEST_F(SetupDialogsTest, TheSpinStepsByOneWhateverItsOwnValue)
{
    Important dlg;
    Open(dlg);
    m_view.texts[Important::kFeedEdit] = "5";
    // Only the sign of the delta counts: zero or less adds one, more than zero takes one off. The
    // text carries over from step to step: 5, 6, 7, 8, 7, 6.
    for (auto [delta, feed] : {std::pair{-1, 6}, {0, 7}, {-100, 8}, {1, 7}, {32000, 6}}) {
        dlg.OnFeedSpin(delta);
        EXPECT_EQ(m_view.texts[Important::kFeedEdit], std::to_string(feed)) << delta;
    }
}

TEST_F(SetupDialogsTest, TwelveHeadGeometryGoesOutBehindTheGuardAndComesBack)
{
    Important dlg;
    Open(dlg);
    const auto& l = Important::Layout();
    // The heights fill the signed byte's range from end to end. The positions are written as the
    // head's nominal place plus an offset, since only the offset is sent: 240 + 127 goes out as
    // 0x7F and 481 - 128 as 0x80.
    const int y[4] = {-128, 5, 0, 127};
    const int x[8] = {-3, 240 + 127, 481 - 128, 721, 962 + 1, 1202 - 1, 1443 + 50, 1683 - 50};
    for (int i = 0; i < 4; ++i)
        m_view.texts[l.y[i]] = std::to_string(y[i]);
    for (int i = 0; i < 8; ++i)
        m_view.texts[l.x[i]] = std::to_string(x[i]);
    dlg.OnUpload();
    EXPECT_TRUE(m_ui.Messages().empty());
    const auto sent = Sent(0x50, 0x53);
    ASSERT_EQ(sent.size(), 4u);
    // The guard goes first, low byte first; the shift binds tighter than the mask. The four
    // heights follow, then the eight offsets, negative ones in two's complement: -3 is 0xFD and
    // -50 is 0xCE.
    const int32_t guard = kHeadGeometryGuard;
    const std::vector<std::array<int, 4>> bytes = {
        {guard & 0xFF, guard >> 8 & 0xFF, guard >> 16 & 0xFF, guard >> 24 & 0xFF},
        {0x80, 5, 0, 0x7F},
        {0xFD, 0x7F, 0x80, 0},
        {1, 0xFF, 50, 0xCE}};
    for (size_t c = 0; c < 4; ++c)
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(sent[c][b + 1], bytes[c][b]) << c << " " << b;

    // Back from the printer into a dialog with other values.
    Important fresh;
    // A separate view, filled from settings the upload did not change, so the edited values can
    // only have come back from the printer.
    CFakeView view;
    fresh.FromSettings(theDriverSettings);
    fresh.Attach(&view);
    fresh.OnInitDialog();
    fresh.OnDownload();
    EXPECT_TRUE(m_ui.Messages().empty());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(view.texts[l.y[i]], std::to_string(y[i]));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(view.texts[l.x[i]], std::to_string(x[i]));
    EXPECT_EQ(view.texts[l.x[8]], "2041"); // not read from the printer
}

TEST_F(SetupDialogsTest, GeometryThatCannotBeSentOrReadChangesNothing)
{
    const auto& l = Important::Layout();
    {
        // A position the signed byte cannot carry.
        Important dlg;
        Open(dlg);
        // The offset from 240 is 128, one more than a signed byte holds.
        m_view.texts[l.x[1]] = std::to_string(240 + 128);
        dlg.OnUpload();
        EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"13\tError Parameter"});
        // Upload and download both check the edits first, so each reports the bad text and no
        // command reaches the printer, not even for the read.
        m_view.texts[l.x[1]] = "abc";
        dlg.OnUpload();
        dlg.OnDownload();
        EXPECT_EQ(m_ui.Messages(), (std::vector<std::string>{"0\tPlease enter an integer.", "0\tPlease enter an integer."}));
        EXPECT_TRUE(m_printer->Firmware().Commands().empty());
    }
    {
        // The printer never saw the guard value: what it answers is not taken.
        CFakeView view;
        Important dlg;
        dlg.FromSettings(theDriverSettings);
        dlg.Attach(&view);
        dlg.OnInitDialog();
        // Every byte is 3, so the first four do not match the guard. All four reads still go out,
        // but the edits keep their values and no message is shown.
        m_printer->Firmware().Geometry().fill(3);
        dlg.OnDownload();
        EXPECT_TRUE(m_ui.Messages().empty());
        EXPECT_EQ(Sent(0xD0, 0xD3).size(), 4u);
        EXPECT_EQ(view.texts[l.x[1]], "255");
        EXPECT_EQ(view.texts[l.y[0]], "0");
    }
    {
        // The third reply never comes: the first two change nothing either.
        Use(kR920A, {Fault::Silence}, 0xD2);
        CFakeView view;
        Important dlg;
        dlg.FromSettings(theDriverSettings);
        dlg.Attach(&view);
        dlg.OnInitDialog();
        const int32_t guard = kHeadGeometryGuard;
        // The guard and the heights are valid here, so the first two replies could be used. The
        // height still shows 0 and not 9, because nothing is taken over until every reply is in.
        for (int b = 0; b < 4; ++b) {
            m_printer->Firmware().Geometry()[b] = uint8_t(guard >> (8 * b));
            m_printer->Firmware().Geometry()[4 + b] = 9;
        }
        dlg.OnDownload();
        EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"5\tComm Timeout"});
        EXPECT_EQ(view.texts[l.y[0]], "0");
        EXPECT_EQ(m_ui.waitCursor, 0);
    }
    {
        Use(kR920A, {Fault::NoDevice, Fault::NoSerial});
        Important dlg;
        Open(dlg);
        dlg.OnUpload();
        EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"3\tOpen Comm Port Failed"});
    }
}

TEST_F(SetupDialogsTest, FourHeadGeometryIsSixteenBitsWithSignedHeights)
{
    Use(kQXR580);
    Important dlg;
    Open(dlg);
    const auto& l = Important::Layout();
    // In this model each command carries one head: position, then height, 16 bits each, low byte
    // first. 40000 is 0x9C40 and must come back unsigned; -5 goes out as 0xFB, 0xFF.
    m_view.texts[l.x[1]] = "40000";
    m_view.texts[l.y[1]] = "-5";
    m_view.texts[l.y[3]] = "300";
    dlg.OnUpload();
    EXPECT_TRUE(m_ui.Messages().empty());
    const auto sent = Sent(0x50, 0x53);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ((std::array<int, 4>{sent[0][1], sent[0][2], sent[0][3], sent[0][4]}), (std::array<int, 4>{82, 0, 0, 0}));
    EXPECT_EQ((std::array<int, 4>{sent[1][1], sent[1][2], sent[1][3], sent[1][4]}),
              (std::array<int, 4>{40000 & 0xFF, 40000 >> 8, 0xFB, 0xFF}));
    EXPECT_EQ((std::array<int, 4>{sent[3][1], sent[3][2], sent[3][3], sent[3][4]}),
              (std::array<int, 4>{995 & 0xFF, 995 >> 8, 300 & 0xFF, 300 >> 8}));

    Important fresh;
    CFakeView view;
    fresh.FromSettings(theDriverSettings);
    fresh.Attach(&view);
    fresh.OnInitDialog();
    fresh.OnDownload();
    EXPECT_EQ(view.texts[l.x[1]], "40000");
    EXPECT_EQ(view.texts[l.y[1]], "-5");
    EXPECT_EQ(view.texts[l.y[3]], "300");
    EXPECT_EQ(view.texts[l.x[0]], "82");

    // 16 bits cannot carry these.
    for (auto [id, text] : {std::pair{l.x[2], "65536"}, {l.x[3], "-1"}, {l.y[2], "32768"}}) {
        // A fresh dialog for each value, so only one edit is wrong at a time. Each lies one step
        // outside: positions run from 0 to 65535, heights end at 32767.
        CFakeView v;
        Important d;
        d.FromSettings(theDriverSettings);
        d.Attach(&v);
        d.OnInitDialog();
        v.texts[id] = text;
        d.OnUpload();
        EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"13\tError Parameter"}) << text;
    }
}

} // namespace
} // namespace corvale::testing
