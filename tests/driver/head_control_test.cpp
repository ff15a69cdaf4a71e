// The head-control dialog's logic, headless, against the in-process emulated
// printer: the INI file's paths and EF factors, the EF kept per head, curve
// files, download and upload of every head of both builds, and the graph.
#include "dialog_fixture.h"

#include "driver/DeviceLink.h"
#include "driver/DriverSettings.h"
#include "driver/HeadControlDlg.h"
#include "driver/models/ModelProfile.h"
#include "emulator/PrinterEmulator.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "resources/driver/DriverStrings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace corvale::testing {
namespace {

using emulator::CPrinterEmulator;
using emulator::EmulatorOptions;
using emulator::Fault;
using emulator::PrinterModel;
using Dlg = CHeadControlDlg;

// The columns follow the curve index used throughout these tests: 0 cyan, 1 magenta, 2 yellow, 3
// black, after the temperature.
constexpr const char* kCrvHeader = "TEMPERATURE\tVOLTAGE-C\t VOLTAGE-M\tVOLTAGE-Y\tVOLTAGE-K\n";

// bankBytes counts the voltage bytes plus the EF byte that closes the bank: 31 + 1 or 60 + 1.
struct Build {
    const CModelProfile* model;
    PrinterModel printer;
    int heads, bankBytes;
};
// Tests pick a build by position: 0 is the twelve-head one, 1 the four-head one.
const Build kBuilds[] = {{&kR920A, PrinterModel::TwelveHead, 12, 32}, {&kQXR580, PrinterModel::FourHead, 4, 61}};

class HeadControlTest : public DialogLogicTest {
protected:
    // The build with that head count.
    emulator::CPrinterEmulator& Use(const Build& build, int headCounts = 2, std::initializer_list<Fault> faults = {})
    {
        emulator::CPrinterEmulator& printer = DialogLogicTest::Use(*build.model, faults);
        // On the twelve-head build 0, 1 and 2 mean one, two and three heads present per colour; a
        // build without this setting gets 0.
        theDriverSettings.m_nHeadCounts = build.model->hasHeadCounts ? headCounts : 0;
        return printer;
    }

    // The dialog as the view opens it: head selector filled, values shown.
    void Open(Dlg& dlg)
    {
        // The view has to be attached before OnInitDialog, which fills it. A failed ASSERT here
        // leaves this helper only, so the calling test would go on.
        dlg.Attach(&m_view);
        ASSERT_TRUE(dlg.OnInitDialog());
    }

    std::filesystem::path Write(const std::string& name, const std::string& text)
    {
        const auto path = m_folder / name;
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before the path is handed to a reader. Binary mode keeps the line ends as written.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string Ini()
    {
        std::ifstream in(CDriverSettings::IniPath(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every bank: voltage byte j = base + slope * j, EF byte ef.
    void FillBanks(int heads, int bankBytes, int base, int slope, int ef)
    {
        // Use() must have run first, because the banks belong to the current m_printer. Values are
        // cut to a byte, so base + slope * j should stay within 0 to 255 if the expected voltages
        // are to follow the formula.
        for (int h = 0; h < heads; ++h) {
            auto& bank = m_printer->Firmware().Bank(h);
            for (int j = 0; j < bankBytes - 1; ++j)
                bank[j] = uint8_t(base + slope * j);
            bank[bankBytes - 1] = uint8_t(ef);
        }
    }
    static std::vector<std::pair<double, double>> Points(const CHeadCurve& c)
    {
        std::vector<std::pair<double, double>> p;
        double t = 0;
        double v = 0;
        // GetPoint returns false past the last point, which ends the loop without asking for
        // Count().
        for (int i = 0; c.GetPoint(i, &t, &v); ++i)
            p.emplace_back(t, v);
        return p;
    }

};

TEST_F(HeadControlTest, HeadNamesColoursAndPresence)
{
    SelectModel(kR920A);
    const char* twelve[] = {"Head0-K", "Head1-K", "Head2-K", "Head3-Y", "Head4-Y",  "Head5-Y",
                            "Head6-M", "Head7-M", "Head8-M", "Head9-C", "Head10-C", "Head11-C"};
    // Three neighbouring heads share a colour, and the colour index runs against the head number:
    // head 7 gives 3 - 7 / 3 = 1, magenta.
    for (int h = 0; h < 12; ++h) {
        EXPECT_EQ(Dlg::HeadName(h), twelve[h]);
        EXPECT_EQ(Dlg::HeadColour(h), 3 - h / 3);
    }
    // Heads drop out from the end of each colour's group of three: setting 1 keeps heads 0 and 1
    // of black but not 2.
    const struct {
        int headCounts;
        std::vector<int> present;
    } presence[] = {{0, {0, 3, 6, 9}}, {1, {0, 1, 3, 4, 6, 7, 9, 10}}, {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}};
    for (const auto& p : presence) {
        theDriverSettings.m_nHeadCounts = p.headCounts;
        std::vector<int> present;
        // The loop starts one below the first head and ends one past the last, so both neighbours
        // of the valid range must be reported absent.
        for (int h = -1; h <= 12; ++h)
            if (Dlg::IsHeadPresent(h))
                present.push_back(h);
        EXPECT_EQ(present, p.present) << p.headCounts;
    }
    Use(kBuilds[1]);
    // With one head per colour the index is simply 3 - h, and every head is present although the
    // head count setting is 0.
    const char* four[] = {"Head0-K", "Head1-Y", "Head2-M", "Head3-C"};
    for (int h = 0; h < 4; ++h) {
        EXPECT_EQ(Dlg::HeadName(h), four[h]);
        EXPECT_EQ(Dlg::HeadColour(h), 3 - h);
        EXPECT_TRUE(Dlg::IsHeadPresent(h));
    }
    EXPECT_FALSE(Dlg::IsHeadPresent(4));
}

TEST_F(HeadControlTest, OpeningReadsTheFilesAndEfFactorsOfTheIniFile)
{
    const auto voltage = Write("v.crv", std::string(kCrvHeader) + "10 1 2 3 4\n20 5 6 7 8\n");
    // One data row is too few for a curve file, so this load fails while the voltage file, with
    // two rows, is taken.
    const auto viscosity = Write("few.ink", "TEMPERATURE VISCOSITY-C VISCOSITY-M VISCOSITY-Y VISCOSITY-K\n1 1 1 1 1\n");
    const auto ini = CDriverSettings::IniPath();
    profile::WriteString(ini, "Files", "Voltage", voltage.string());
    profile::WriteString(ini, "Files", "Viscosity", viscosity.string());
    // Text that is no number, non-finite values, zero and negatives fall back to 1.0. 1.8 is kept
    // for head 6, although the edit field of head 5 refuses 1.6 in the next test.
    const struct {
        const char* text;
        double ef;
    } efs[] = {{"0.8", 0.8}, {"nan", 1.0}, {"-1", 1.0}, {"inf", 1.0}, {"abc", 1.0}, {"0", 1.0}, {"1.8", 1.8}};
    for (int h = 0; h < 7; ++h)
        profile::WriteString(ini, "efValues", "Head" + std::to_string(h), efs[h].text);

    Dlg dlg;
    Open(dlg);
    EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"237\tLoad Failed"});
    EXPECT_EQ(dlg.m_strVoltagePath, voltage.string());
    // The path of a file that failed to load is dropped, so the dialog does not show a path
    // without its curves.
    EXPECT_EQ(dlg.m_strViscosityPath, "");
    EXPECT_EQ(dlg.m_voltageCurves[3].Count(), 2);
    EXPECT_EQ(dlg.m_viscosityCurves[0].Count(), 0);
    for (int h = 0; h < 7; ++h)
        EXPECT_DOUBLE_EQ(dlg.m_dEF[h], efs[h].ef) << efs[h].text;
    // Head 11 has no entry in the INI file and gets the default.
    EXPECT_DOUBLE_EQ(dlg.m_dEF[11], 1.0);
    EXPECT_EQ(m_view.texts[Dlg::kEfEdit], "0.8");
    EXPECT_EQ(m_view.texts[Dlg::kVoltagePathEdit], voltage.string());
    EXPECT_EQ(m_view.selections[Dlg::kHeadList], 0);
}

TEST_F(HeadControlTest, TheEfOfTheHeadBeingLeftIsKept)
{
    Dlg dlg;
    Open(dlg);
    // At the moment of the selection change the edit still holds the EF of the old head, while the
    // list already names the new one. OnHeadSelChange therefore has to store the text under
    // m_nHead before it moves on and shows head 5's own factor.
    m_view.texts[Dlg::kEfEdit] = "1.25";
    m_view.selections[Dlg::kHeadList] = 5;
    dlg.OnHeadSelChange();
    EXPECT_DOUBLE_EQ(dlg.m_dEF[0], 1.25);
    EXPECT_EQ(dlg.m_nHead, 5);
    EXPECT_EQ(m_view.texts[Dlg::kEfEdit], "1");

    // An EF outside its range is not stored; the new head still shows its own.
    m_view.texts[Dlg::kEfEdit] = "1.6";
    m_view.selections[Dlg::kHeadList] = 0;
    // The refused 1.6 does not hold the selection back: head 5 keeps 1.0 and the dialog still
    // moves to head 0, whose 1.25 replaces the bad text.
    dlg.OnHeadSelChange();
    EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"0\tPlease enter a number between 0.5 and 1.5."});
    EXPECT_DOUBLE_EQ(dlg.m_dEF[5], 1.0);
    EXPECT_EQ(m_view.texts[Dlg::kEfEdit], "1.25");

    // OK stores the shown EF of the selected head and writes every head's factor.
    m_view.texts[Dlg::kEfEdit] = "0.75";
    dlg.OnOK();
    EXPECT_EQ(m_view.result, kIdOk);
    const std::string ini = Ini();
    // The factors are written with two decimals and in head order, directly below the section
    // name; searching for the three lines as one string checks all of that together.
    EXPECT_NE(ini.find("[efValues]\nHead0=0.75\nHead1=1.00\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Head11=1.00\n"), std::string::npos) << ini;
}

TEST_F(HeadControlTest, OkWithABadEfStaysOpenAndCancelSavesNothing)
{
    // This path names no file. Opening the dialog with it adds no message, since the check after
    // OK expects the EF message alone.
    profile::WriteString(CDriverSettings::IniPath(), "Files", "Voltage", "/old/path.crv");
    const auto voltage = Write("v.crv", std::string(kCrvHeader) + "10 1 2 3 4\n20 5 6 7 8\n");
    Dlg dlg;
    Open(dlg);
    // m_ui.files holds the answers to the coming file choosers, taken in order; an empty string
    // stands for a cancelled one.
    m_ui.files.push_back(voltage.string());
    dlg.OnReadCurve();
    EXPECT_EQ(m_view.texts[Dlg::kVoltagePathEdit], voltage.string());
    EXPECT_EQ(m_ui.choices.back().filter, "Voltage Files (*.crv)|*.crv||");
    m_view.texts[Dlg::kEfEdit] = "x";
    // A failed OK leaves the result at 0, so the dialog stays open, and puts the focus back on the
    // field to correct.
    dlg.OnOK();
    EXPECT_EQ(m_view.result, 0);
    EXPECT_EQ(m_view.focus, Dlg::kEfEdit);
    EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"0\tPlease enter a number."});
    dlg.OnCancel();
    EXPECT_EQ(m_view.result, kIdCancel);
    // The new path was already in the dialog and its edit field, yet Cancel must leave the INI
    // file with the old one.
    EXPECT_EQ(profile::GetString(CDriverSettings::IniPath(), "Files", "Voltage", ""), "/old/path.crv");
    // The default "none" comes back because the key does not exist, so no factor was written
    // either.
    EXPECT_EQ(profile::GetString(CDriverSettings::IniPath(), "efValues", "Head0", "none"), "none");
}

TEST_F(HeadControlTest, ReadingAFileThatFailsShowsItsMessagesAndKeepsTheCurves)
{
    const auto good = Write("good.ink", "TEMPERATURE VISCOSITY-C VISCOSITY-M VISCOSITY-Y VISCOSITY-K\n1 1 1 1 1\n2 2 2 2 2\n");
    const auto few = Write("few.ink", "TEMPERATURE VISCOSITY-C VISCOSITY-M VISCOSITY-Y VISCOSITY-K\n1 1 1 1 1\n");
    const auto header = Write("bad.ink", "TEMPERATURE VOLTAGE-C VOLTAGE-M VOLTAGE-Y VOLTAGE-K\n1 1 1 1 1\n2 2 2 2 2\n");
    Dlg dlg;
    Open(dlg);
    // One answer for each of the four calls below: a good file, one with a single row, one with
    // voltage headings, and a cancel.
    m_ui.files = {good.string(), few.string(), header.string(), ""};
    dlg.OnReadViscosity();
    EXPECT_TRUE(m_ui.Messages().empty());
    EXPECT_EQ(m_ui.choices.back().filter, "Viscos Files (*.ink)|*.ink||");
    EXPECT_FALSE(m_ui.choices.back().save);
    dlg.OnReadViscosity();
    EXPECT_EQ(m_ui.Messages(), (std::vector<std::string>{"237\tLoad Failed", "228\tinvalid file"}));
    dlg.OnReadViscosity();
    // Messages() empties the list as it returns it, so only the wrong heading's message appears
    // here. A heading error gives the one message, whereas the file with too few rows gave two.
    EXPECT_EQ(m_ui.Messages(), (std::vector<std::string>{"228\tinvalid file"}));
    dlg.OnReadViscosity(); // cancelled
    EXPECT_TRUE(m_ui.Messages().empty());
    EXPECT_EQ(dlg.m_strViscosityPath, good.string());
    // The two points come from the first file; neither failed read nor the cancel cleared or
    // replaced them.
    EXPECT_EQ(dlg.m_viscosityCurves[2].Count(), 2);
}

TEST_F(HeadControlTest, SaveCurveNeedsFourValidCurvesThatFitAFile)
{
    Dlg dlg;
    Open(dlg);
    dlg.OnSaveCurve();
    EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"238\tinvalid voltage control curve"});
    // The curves are checked before the user is asked for a file name, so no chooser was opened.
    EXPECT_TRUE(m_ui.choices.empty());

    // Cyan's points lie at i + 0.5 and the others' at i. A file row carries one temperature for
    // the four colours, so the curves together need 40 + 40 = 80 rows, more than the 64 points a
    // curve can hold.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 40; ++i)
            dlg.m_voltageCurves[c].Insert(i + 0.5 * (c == 0), 20);
    dlg.OnSaveCurve(); // 80 breakpoints
    EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"238\tinvalid voltage control curve"});

    dlg.m_voltageCurves = CCurveSet();
    // The voltages differ by colour, so swapped columns would show when the file is read back.
    for (int c = 0; c < 4; ++c) {
        dlg.m_voltageCurves[c].Insert(10, 20 + c);
        dlg.m_voltageCurves[c].Insert(30, 25 + c);
    }
    const auto target = m_folder / "saved.crv";
    // The first target lies in a folder that does not exist, so writing fails; the second can be
    // written.
    m_ui.files = {(m_folder / "missing" / "x.crv").string(), target.string()};
    dlg.OnSaveCurve();
    EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"228\tinvalid file"});
    // The path is taken over after a successful write, not when the file is chosen.
    EXPECT_EQ(dlg.m_strVoltagePath, "");
    dlg.OnSaveCurve();
    EXPECT_TRUE(m_ui.Messages().empty());
    EXPECT_TRUE(m_ui.choices.back().save);
    EXPECT_EQ(m_ui.choices.back().defaultExtension, "crv");
    EXPECT_EQ(dlg.m_strVoltagePath, target.string());
    EXPECT_EQ(m_view.texts[Dlg::kVoltagePathEdit], target.string());
    CCurveSet back;
    ASSERT_EQ(ReadCurveFile(target, ECurveKind::Voltage, back), ECurveRead::Read);
    EXPECT_EQ(Points(back[3]), Points(dlg.m_voltageCurves[3]));
}

TEST_F(HeadControlTest, DownloadThenUploadLeavesEveryBankAsItWas)
{
    // A flat curve, and one rising by one byte per voltage byte: reading and
    // writing use the same temperatures, so both come back byte for byte.
    for (const Build& build : kBuilds)
        for (int slope : {0, 1})
            for (bool all : {true, false}) {
                SCOPED_TRACE(::testing::Message()
                             << build.model->libraryName << " slope " << slope << (all ? " all" : " single"));
                Use(build);
                // The voltage bytes are 128 throughout for slope 0 and count up from 98 for slope
                // 1. EF byte 100 is a factor of 1.0, so the round trip loses nothing to rounding.
                FillBanks(build.heads, build.bankBytes, 128 - 30 * slope, slope, 100);
                std::vector<std::vector<uint8_t>> before;
                for (int h = 0; h < build.heads; ++h)
                    before.push_back(m_printer->Firmware().Bank(h));
                Dlg dlg;
                Open(dlg);
                m_view.checks[Dlg::kAllHeads] = all;
                // The first and last heads have different colours, black and cyan, so the second
                // download does not overwrite the curve of the first.
                const std::vector<int> chosen = all ? std::vector<int>{0} : std::vector<int>{0, build.heads - 1};
                for (int head : chosen) {
                    m_view.selections[Dlg::kHeadList] = head;
                    dlg.OnHeadSelChange();
                    dlg.OnDownload();
                    ASSERT_TRUE(m_ui.Messages().empty());
                    EXPECT_EQ(m_view.texts[Dlg::kEfEdit], "1");
                    const auto points = Points(dlg.m_voltageCurves[Dlg::HeadColour(head)]);
                    ASSERT_EQ(points.size(), size_t(build.bankBytes - 1));
                    // Byte j at the build's temperature of byte j, warmest first in the bank.
                    const double top = build.heads == 12 ? 40.0 : 40.4;
                    const double step = build.heads == 12 ? 1.0 : 0.6;
                    for (int j = 0; j < build.bankBytes - 1; ++j) {
                        // Curves are sorted by rising temperature while the bank runs from warm to
                        // cold, so the order is reversed: with 32 bank bytes, byte 0 is point 30
                        // and byte 30 is point 0.
                        const auto& p = points[build.bankBytes - 2 - j];
                        EXPECT_NEAR(p.first, top - step * j, 1e-9);
                        EXPECT_DOUBLE_EQ(p.second, (128 - 30 * slope + slope * j) * 55.0 / 256.0);
                    }
                }
                // The banks are cleared, EF byte included, so that matching bytes afterwards can
                // come from the upload alone.
                for (int h = 0; h < build.heads; ++h)
                    std::fill(m_printer->Firmware().Bank(h).begin(), m_printer->Firmware().Bank(h).end(), 0);
                for (int head : chosen) {
                    m_view.selections[Dlg::kHeadList] = head;
                    dlg.OnHeadSelChange();
                    dlg.OnUpload();
                }
                EXPECT_TRUE(m_ui.Messages().empty());
                for (int h = 0; h < build.heads; ++h) {
                    // In single mode the heads between the first and the last must still be all
                    // zero, which shows that an upload does not spill into other banks.
                    const bool written = all || h == 0 || h == build.heads - 1;
                    EXPECT_EQ(m_printer->Firmware().Bank(h),
                              written ? before[h] : std::vector<uint8_t>(build.bankBytes, 0))
                        << "head " << h;
                }
                // The count is back at 0 when each wait cursor that was set has also been taken
                // away.
                EXPECT_EQ(m_ui.waitCursor, 0);
            }
}

TEST_F(HeadControlTest, AFourHeadDownloadOfAllHeadsGivesEachHeadItsColour)
{
    Use(kBuilds[1]);
    FillBanks(4, 61, 128, 0, 100);
    // Byte 0 belongs to 40.4 degrees and differs per head. Head 2 holds 12, so curve 1 must give
    // 12 * 55 / 256 = 2.578125 V at that temperature.
    for (int h = 0; h < 4; ++h)
        m_printer->Firmware().Bank(h)[0] = uint8_t(10 + h);
    Dlg dlg;
    Open(dlg);
    m_view.checks[Dlg::kAllHeads] = 1;
    dlg.OnDownload();
    ASSERT_TRUE(m_ui.Messages().empty());
    for (int h = 0; h < 4; ++h)
        EXPECT_DOUBLE_EQ(dlg.m_voltageCurves[3 - h].Evaluate(40.4), (10 + h) * 55.0 / 256.0) << h;
}

TEST_F(HeadControlTest, EfRangesOfADownloadAndTheTemperatures)
{
    // Head count 0 leaves heads 0, 3, 6 and 9 present.
    CPrinterEmulator& printer = Use(kBuilds[0], 0);
    FillBanks(12, 32, 128, 0, 100);
    printer.Firmware().Bank(6)[31] = 180;
    // Even sensors read 24.8 and odd ones -1.6. Absent heads have readings too, so their fields
    // show "0" because the head is absent and not because the sensor is silent.
    for (int s = 0; s < 12; ++s)
        printer.Firmware().Sensors()[s] = s % 2 ? 200 : 128;
    printer.Firmware().Sensors()[3] = 255;
    Dlg dlg;
    Open(dlg);
    for (int h : {1, 2, 4, 5, 7, 8, 10, 11})
        EXPECT_FALSE(m_view.Enabled(Dlg::kTemperatureEdits[h])) << h;
    for (int h : {0, 3, 6, 9})
        EXPECT_TRUE(m_view.Enabled(Dlg::kTemperatureEdits[h])) << h;

    // All heads: the EF of 1.8 of head 6 is refused and nothing is taken over.
    m_view.checks[Dlg::kAllHeads] = 1;
    // One refused bank rejects the whole download: magenta's curve stays empty, and so no head's
    // data is applied piecemeal.
    dlg.OnDownload();
    EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"235\tDown Load Failed"});
    EXPECT_EQ(dlg.m_voltageCurves[1].Count(), 0);
    EXPECT_DOUBLE_EQ(dlg.m_dEF[0], 1.0);

    // Head 6 alone accepts it.
    m_view.checks[Dlg::kAllHeads] = 0;
    m_view.selections[Dlg::kHeadList] = 6;
    dlg.OnHeadSelChange();
    dlg.OnDownload();
    EXPECT_TRUE(m_ui.Messages().empty());
    EXPECT_DOUBLE_EQ(dlg.m_dEF[6], 1.8);
    EXPECT_EQ(m_view.texts[Dlg::kEfEdit], "1.8");
    // The stored voltage is divided by the downloaded EF: 27.5 / 1.8 is about 15.28 V.
    EXPECT_DOUBLE_EQ(dlg.m_voltageCurves[1].Evaluate(20), 128 / 1.8 * 55 / 256);
    // Of the present heads, 0 and 6 show 24.8, 9 shows -1.6, and 3 shows 0 for its reading of 255.
    const char* shown[] = {"24.8", "0", "0", "0", "0", "0", "24.8", "0", "0", "-1.6", "0", "0"};
    for (int h = 0; h < 12; ++h)
        EXPECT_EQ(m_view.texts[Dlg::kTemperatureEdits[h]], shown[h]) << h;

    // The four-head build accepts 0.5 to 1.5 for a single head too, and reads -1.6 for 200.
    CPrinterEmulator& four = Use(kBuilds[1]);
    // EF byte 160 is 1.6 and is refused even for a single head; 150 further down is exactly the
    // upper limit and is accepted.
    FillBanks(4, 61, 128, 0, 160);
    four.Firmware().Sensors() = {128, 200, 255, 128};
    Dlg fourDlg;
    Open(fourDlg);
    fourDlg.OnDownload();
    EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"235\tDown Load Failed"});
    EXPECT_DOUBLE_EQ(fourDlg.m_dEF[0], 1.0);
    FillBanks(4, 61, 128, 0, 150);
    fourDlg.OnDownload();
    EXPECT_TRUE(m_ui.Messages().empty());
    EXPECT_EQ(m_view.texts[Dlg::kTemperatureEdits[1]], "-1.6");
    EXPECT_EQ(m_view.texts[Dlg::kTemperatureEdits[2]], "0");
}

TEST_F(HeadControlTest, AFailedExchangeChangesNoCurveAndNoFactor)
{
    const struct {
        const char* name;
        std::initializer_list<Fault> faults;
        std::vector<std::string> messages;
    } cases[] = {
        {"no path", {Fault::NoDevice, Fault::NoSerial}, {"3\tOpen Comm Port Failed", "235\tDown Load Failed"}},
        {"no reply", {Fault::Silence}, {"5\tComm Timeout", "235\tDown Load Failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(kBuilds[0], 2, c.faults);
        Dlg dlg;
        Open(dlg);
        // One point and an EF of 0.9 mark the state before the download. Neither is what a fresh
        // dialog holds, so clearing the curves or resetting the factors would be noticed.
        dlg.m_voltageCurves[3].Insert(1, 1);
        dlg.m_dEF[0] = 0.9;
        m_view.checks[Dlg::kAllHeads] = 1;
        dlg.OnDownload();
        EXPECT_EQ(m_ui.Messages(), c.messages);
        EXPECT_EQ(dlg.m_voltageCurves[3].Count(), 1);
        EXPECT_DOUBLE_EQ(dlg.m_dEF[0], 0.9);
        EXPECT_EQ(m_ui.waitCursor, 0);
    }
}

TEST_F(HeadControlTest, AnUploadThatCannotBeEncodedWritesNothing)
{
    // The refusals have different causes. 45 V at EF 1.3 is 58.5 V, or byte 272. 27.5 V at EF 1.8
    // would fit as byte 230 and fails on the EF range. In the last case head 0 has EF 1.0, so 42.3
    // V becomes byte 197 and is sent.
    const struct {
        const char* name;
        double volts;
        double efOfHead1; // from the INI file
        bool all;
        bool written;
    } cases[] = {
        {"27.5 V", 27.5, 1.0, true, true},
        {"55 V does not fit a byte", 55.0, 1.0, true, false},
        {"a negative voltage", -1.0, 1.0, true, false},
        {"45 V with EF 1.3 of head 1", 45.0, 1.3, true, false},
        {"EF 1.8 refused for all heads", 27.5, 1.8, true, false},
        {"head 0 alone ignores head 1", 55.0 / 1.3, 1.8, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Use(kBuilds[0]);
        // The factor has to be in the INI file before the dialog opens, because it is read there.
        profile::WriteDouble(CDriverSettings::IniPath(), "efValues", "Head1", c.efOfHead1, "%.2lf");
        Dlg dlg;
        Open(dlg);
        for (CHeadCurve& curve : dlg.m_voltageCurves) {
            // Two equal points make a flat curve, so each voltage byte is encoded from the same
            // value.
            curve.Insert(0, c.volts);
            curve.Insert(50, c.volts);
        }
        m_view.checks[Dlg::kAllHeads] = c.all;
        dlg.OnUpload();
        EXPECT_EQ(m_ui.Messages(), c.written ? std::vector<std::string>{}
                                             : std::vector<std::string>{"236\tUpload Failed"});
        // Each bank byte takes one write command: 12 * 32 = 384 for all heads, 32 for one. A count
        // of 0 proves that encoding is finished for every chosen head before the first byte is
        // sent; otherwise head 0 would be written before head 1 fails.
        EXPECT_EQ(Sent(0x60, 0x60).size(), size_t(c.written ? (c.all ? 12 : 1) * 32 : 0));
    }

    // Invalid curves: nothing written and nothing said; a bad EF edit stops it too.
    Use(kBuilds[1]);
    Dlg dlg;
    Open(dlg);
    for (CHeadCurve& curve : dlg.m_voltageCurves)
        for (int i = 0; i < 9; ++i)
            curve.Insert(i, 20);
    dlg.OnUpload();
    EXPECT_TRUE(m_ui.Messages().empty());
    // The tenth point goes to black alone. Head 0 needs no other curve, so the upload now gets as
    // far as the EF check.
    dlg.m_voltageCurves[3].Insert(10, 20);
    m_view.texts[Dlg::kEfEdit] = "1.51";
    dlg.OnUpload();
    EXPECT_EQ(m_ui.Messages(), std::vector<std::string>{"0\tPlease enter a number between 0.5 and 1.5."});
    // Opening the dialog and both stopped uploads sent the printer nothing at all.
    EXPECT_EQ(m_printer->Firmware().Commands().size(), 0u);
    m_view.texts[Dlg::kEfEdit] = "0.5";
    dlg.OnUpload();
    EXPECT_TRUE(m_ui.Messages().empty());
    EXPECT_EQ(m_printer->Firmware().Bank(0)[0], 47); // 20 V x 0.5 x 256 / 55 = 46.5
    // The last byte of the bank is the EF in hundredths: 0.5 is stored as 50.
    EXPECT_EQ(m_printer->Firmware().Bank(0)[60], 50);
}

// Keeps the drawing calls in the order they arrive, by kind, so a test can compare positions and
// count curves without a screen. Line ends are stored as given, so a line drawn the other way
// round does not match.
class RecordingPainter : public ICurvePainter {
public:
    void Line(CPoint from, CPoint to) override { lines.push_back({from, to}); }
    void Text(CPoint at, const std::string& text) override { texts.push_back({at, text}); }
    void Polyline(const std::vector<CPoint>& points, Rgb colour) override { polylines.push_back({points, colour}); }
    std::vector<std::pair<CPoint, CPoint>> lines;
    std::vector<std::pair<CPoint, std::string>> texts;
    std::vector<std::pair<std::vector<CPoint>, Rgb>> polylines;
};

TEST_F(HeadControlTest, TheGraphDrawsTheAxesAndTheValidCurvesOfTheChosenHeads)
{
    Dlg dlg;
    Open(dlg);
    for (int c = 0; c < 4; ++c) {
        dlg.m_voltageCurves[c].Insert(10, 15);
        dlg.m_voltageCurves[c].Insert(30, 30);
    }
    dlg.m_viscosityCurves[1].Insert(0, 0);
    dlg.m_viscosityCurves[1].Insert(40, 7.5);
    // 400 x 300 pixels at (50, 20): 10 pixels per degree, 10 per volt.
    const CRect area{50, 20, 450, 320};
    RecordingPainter p;
    dlg.OnPaint(p, area);
    // Labels stand 10 pixels left of their degree mark, or 20 left of the axis and 10 above their
    // volt mark. The last label on each axis also carries the unit.
    const std::vector<std::pair<CPoint, std::string>> labels = {
        {{40, 320}, " 0"},  {{140, 320}, "10"}, {{240, 320}, "20"},    {{340, 320}, "30"},
        {{440, 320}, "40 C"}, {{30, 310}, " 0"}, {{30, 210}, "10"}, {{30, 110}, "20"}, {{30, 10}, "30 V/CP"}};
    EXPECT_EQ(p.texts, labels);
    auto has = [&](CPoint a, CPoint b) {
        return std::find(p.lines.begin(), p.lines.end(), std::make_pair(a, b)) != p.lines.end();
    };
    EXPECT_TRUE(has({50, 320}, {450, 320}));
    // Tick length shows the step: 5 pixels for each unit, 8 for every fifth and 12 for every
    // tenth, on both axes.
    EXPECT_TRUE(has({60, 315}, {60, 320}));  // 1 degree
    EXPECT_TRUE(has({100, 312}, {100, 320})); // 5 degrees
    EXPECT_TRUE(has({150, 308}, {150, 320})); // 10 degrees
    EXPECT_TRUE(has({45, 310}, {50, 310}));   // 1 volt
    EXPECT_TRUE(has({42, 270}, {50, 270}));   // 5 volts
    EXPECT_TRUE(has({38, 20}, {50, 20}));     // 30 volts
    EXPECT_TRUE(has({450, 320}, {450, 20}));
    EXPECT_TRUE(has({450, 20}, {50, 20}));
    // Head 0 is black: its voltage curve alone (black's viscosity curve is empty).
    ASSERT_EQ(p.polylines.size(), 1u);
    // 10 degrees and 15 V fall at (150, 170), 30 degrees and 30 V at (350, 20).
    EXPECT_EQ(p.polylines[0].first, (std::vector<CPoint>{{150, 170}, {350, 20}}));
    EXPECT_EQ(p.polylines[0].second, 0x000000u);

    // All heads: cyan, magenta, yellow, black; magenta's viscosity curve in magenta.
    m_view.checks[Dlg::kAllHeads] = 1;
    RecordingPainter all;
    dlg.OnPaint(all, area);
    // Four voltage curves and one viscosity curve. Each colour's viscosity follows its voltage,
    // which puts magenta's at index 2, after the voltage curves of cyan and magenta.
    ASSERT_EQ(all.polylines.size(), 5u);
    EXPECT_EQ(all.polylines[2].first, (std::vector<CPoint>{{50, 320}, {450, 245}}));
    EXPECT_EQ(all.polylines[2].second, 0xFF00FFu);
    // The controls decide, not the last values taken: the selector now says head 6 (magenta).
    m_view.checks[Dlg::kAllHeads] = 0;
    // OnHeadSelChange is deliberately not called, so OnPaint must read the list itself to find
    // magenta's two curves.
    m_view.selections[Dlg::kHeadList] = 6;
    RecordingPainter magenta;
    dlg.OnPaint(magenta, area);
    EXPECT_EQ(magenta.polylines.size(), 2u);

    // Values far off the graph do not overflow the pixel coordinates.
    dlg.m_voltageCurves[2] = CHeadCurve();
    // The scaled values lie far beyond an int, and converting such a double is undefined in C++.
    // They have to be limited to +/-1000000 before the conversion; y comes out negative for the
    // large positive voltage because rows grow downwards.
    dlg.m_voltageCurves[2].Insert(-1e300, 1e300);
    dlg.m_voltageCurves[2].Insert(1e300, -1e300);
    m_view.selections[Dlg::kHeadList] = 3;
    RecordingPainter far;
    dlg.OnPaint(far, area);
    ASSERT_EQ(far.polylines.size(), 1u);
    EXPECT_EQ(far.polylines[0].first, (std::vector<CPoint>{{-1000000, -1000000}, {1000000, 1000000}}));
}

} // namespace
} // namespace corvale::testing
