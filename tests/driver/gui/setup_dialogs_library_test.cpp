// The setup dialogs of the loaded libraries, offscreen in a Qt host: the
// library is loaded by full path and shows Print Setup from QelDriverSet;
// More leads to Important Setup and its head geometry exchange, Voltage
// Curve to the head-control dialog. What OK saves reaches the next job;
// Cancel saves nothing; the library unloads after its dialogs ran.
#include "gui_fixture.h"
#include "tests/driver/library_fixture.h"

#include "platform/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace corvale::testing {
namespace {

// Loads each driver library as a host program would, works its setup dialogs and checks what
// reaches the INI file and the next print job. A test writes an INI file, starts the emulated
// printer, loads the library, queues steps by window title and then calls DriverSet, which blocks
// until Print Setup closes. Steps for inner windows are queued inside the outer window's step,
// before the click that opens them. The INI file carries the settings from one load of a library
// to the next.
struct Build {
    const char* library;
    PrinterModel printer;
    const CModelProfile* model;
    std::vector<const char*> modes;
};
// The labels are compared character by character, spaces included, and the two builds differ:
// "Test   Mode" against "Test Mode", and one space more in the first build's "4     PASS".
const Build kBuilds[] = {
    {"R920A", PrinterModel::TwelveHead, &kR920A,
     {"Test   Mode", "200  2    PASS", "200  4-2 PASS", "200  3    PASS", "200  6-3 PASS", "200  4     PASS",
      "400  DPI"}},
    {"QXR580", PrinterModel::FourHead, &kQXR580,
     {"Test Mode", "200  2    PASS", "200  4-2 PASS", "200  3    PASS", "200  6-3 PASS", "200  4    PASS",
      "400  DPI"}},
};

class SetupLibraryTest : public LibraryTest {
protected:
    void SetUp() override
    {
        // The base goes first because the environment paths set next are built from m_folder.
        LibraryTest::SetUp();
        ::setenv("XDG_CONFIG_HOME", (m_folder / "xdg").c_str(), 1);
        ::setenv("LC_ALL", "C", 1);
    }
    void DriverSet()
    {
        // Looked up on each call, since tests free and reload the library and an address kept from
        // an earlier load would be stale.
        auto set = reinterpret_cast<void (*)()>(::dlsym(m_library.handle, "QelDriverSet"));
        ASSERT_NE(set, nullptr);
        set();
    }
    std::filesystem::path Ini(const char* library) const { return m_folder / (std::string(library) + ".INI"); }
    // The feeds and direction of a short job with the settings the library loaded.
    std::pair<std::vector<uint32_t>, bool> Job(const char* library, PrinterModel printer)
    {
        // Leaves the library loaded so that the caller can still query it; the caller has to free
        // it before loading again.
        StartPrinter(printer);
        Load(library);
        const Design d = MakeDesign(48, 6, 3);
        EXPECT_EQ(m_library.StartTask(d.width, d.height), 1);
        EXPECT_TRUE(RunJob(d));
        // Takes the last finished job, or the current one when none has finished yet.
        const auto& job = m_printer->Firmware().FinishedJobs().empty() ? m_printer->Firmware().Job()
                                                                       : m_printer->Firmware().FinishedJobs().back();
        // Returned by value, because job refers to data inside the emulated printer.
        return {job.feeds, job.bidirectional};
    }
    // Picks the recorded commands whose first byte lies from first to last, both included, in the
    // order sent. Nothing is cleared, so the result covers every command recorded so far.
    std::vector<emulator::Packet> Sent(uint8_t first, uint8_t last) const
    {
        std::vector<emulator::Packet> out;
        for (const auto& p : m_printer->Firmware().Commands())
            if (p[0] >= first && p[0] <= last)
                out.push_back(p);
        return out;
    }
};

// For each build, changes settings in both dialogs, saves them, and compares a job printed from
// the saved file with one printed from a file written by hand.
TEST_F(SetupLibraryTest, OkSavesPrintSetupAndImportantSetupAndTheNextJobPrintsWithThem)
{
    for (const Build& b : kBuilds) {
        SCOPED_TRACE(b.library);
        WriteIni(b.library, {});
        StartPrinter(b.printer);
        Load(b.library);
        std::string warning;
        std::string confirm;
        bool ranImportant = false;
        WhenWindow("Print Setup", [&](QWidget* d) {
            auto* modes = Control<QComboBox>(d, 6004);
            ASSERT_EQ(modes->count(), 7);
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(modes->itemText(i).toStdString(), b.modes[i]);
            for (int id : {6003, 6001, 7000, 7001, 7002, 7003, 4008, 6007, 6011, 2})
                EXPECT_TRUE(Control(d, id)->isVisible()) << id;
            // Uses findChild directly because Control reports a failure for a missing control, and
            // here absence is right for a model without head counts.
            EXPECT_EQ(d->findChild<QWidget*>("ctl4027") != nullptr, b.model->hasHeadCounts);
            EXPECT_EQ(Control<QComboBox>(d, 4008)->count(), 15);
            EXPECT_EQ(Control<QCheckBox>(d, 7003)->text(), "COLOR K");

            // Three steps down from the first entry select index 3, the value later expected as
            // PrintMODE.
            modes->setFocus();
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(modes, Qt::Key_Down);
            // These two clicks turn bidirectional printing on and one colour off; both show up in
            // the saved file as BIDIRECTION 1 and COLORYUSED 0.
            ClickCheck(Control<QCheckBox>(d, 6001));
            ClickCheck(Control<QCheckBox>(d, 7002));
            // Enter on the focused Ok button moves the focus on and closes nothing.
            auto* ok = Control<QPushButton>(d, 6007);
            ok->setFocus();
            QTest::keyClick(ok, Qt::Key_Return);
            EXPECT_TRUE(d->isVisible());
            EXPECT_NE(QApplication::focusWidget(), ok);

            // This answer and the next step wait side by side. Each polls for its own kind of
            // window, so the warning is answered first and the other step runs once Important
            // Setup is open.
            AnswerMessage(warning, "Yes");
            WhenWindow("Important Setup", [&](QWidget* i) {
                ranImportant = true;
                QWidget* spin = Control(i, 4010);
                for (int k = 0; k < 3; ++k)
                    QTest::mouseClick(spin->findChild<QToolButton*>("up"), Qt::LeftButton);
                EXPECT_EQ(Control<QLineEdit>(i, 4009)->text(), "3");
                // Enter in the edit must not accept the dialog; only the click on its OK button
                // does.
                QTest::keyClick(Control<QLineEdit>(i, 4009), Qt::Key_Enter);
                EXPECT_TRUE(i->isVisible());
                AnswerMessage(confirm, "Yes");
                QTest::mouseClick(Control<QPushButton>(i, 6007), Qt::LeftButton);
            });
            // Returns only after Important Setup has closed, so the next check shows that Print
            // Setup outlived it.
            QTest::mouseClick(Control<QPushButton>(d, 6011), Qt::LeftButton);
            EXPECT_TRUE(d->isVisible());
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        DriverSet();
        EXPECT_TRUE(ranImportant);
        EXPECT_EQ(warning, "Warning : Change those parameters becarelly");
        EXPECT_EQ(confirm, warning);
        // One warning comes from opening Important Setup and one from its OK; the log holds each
        // as number, tab and text.
        EXPECT_EQ(Messages(), (std::vector<std::string>{"1\t" + warning, "1\t" + warning}));

        // The library is gone once freed, and the next load reads what OK saved.
        m_library.Free();
        // RTLD_NOLOAD loads nothing and gives a handle only if the library is still in the
        // process, so null proves that it was unloaded.
        EXPECT_EQ(::dlopen(LibraryPath(b.library).c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
        const auto ini = Ini(b.library);
        // The fallback -1 keeps a missing key apart from a stored 0, which matters for COLORYUSED.
        EXPECT_EQ(profile::GetInt(ini, "Parameters", "PrintMODE", -1), 3);
        EXPECT_EQ(profile::GetInt(ini, "Parameters", "BIDIRECTION", -1), 1);
        EXPECT_EQ(profile::GetInt(ini, "Parameters", "COLORYUSED", -1), 0);
        // The three clicks on the up button, saved under the first media.
        EXPECT_EQ(profile::GetInt(ini, "Media0", "XComp3", -1), 3);
        const auto job = Job(b.library, b.printer);
        EXPECT_EQ(m_library.GetMode(), 3);
        m_library.Free();

        // The same job from settings written by hand.
        std::filesystem::remove(ini);
        // The dialog's file was removed first, so this job depends only on values written here.
        WriteIni(b.library, {{"PrintMODE", 3}, {"BIDIRECTION", 1}, {"COLORYUSED", 0}});
        profile::WriteInt(ini, "Media0", "XComp3", 3);
        const auto reference = Job(b.library, b.printer);
        m_library.Free();
        EXPECT_TRUE(job.second);
        EXPECT_EQ(job, reference);
        std::filesystem::remove(ini);
        WriteIni(b.library, {});
        // Default settings must give a different job; otherwise the equality above would hold even
        // if the dialog had saved nothing.
        EXPECT_NE(Job(b.library, b.printer), reference);
        m_library.Free();
    }
}

// Leaves Print Setup once by its Cancel button and once by Escape, each time after changing a
// check box, and expects neither change in the file.
TEST_F(SetupLibraryTest, CancelSavesNothingAndTheOptionBitsHideTheirControls)
{
    WriteIni("R920A", {{"PrintMODE", 2}});
    StartPrinter(PrinterModel::TwelveHead);
    Load("R920A");
    auto option = reinterpret_cast<int (*)(int)>(::dlsym(m_library.handle, "QelDriverSetOption"));
    // With option value 3 the mode list and controls 6003 and 6001 are hidden, while the colour,
    // media and head count controls stay visible.
    EXPECT_EQ(option(3), 3);
    WhenWindow("Print Setup", [&](QWidget* d) {
        for (int id : {6004, 6003, 6001})
            EXPECT_FALSE(Control(d, id)->isVisible()) << id;
        for (int id : {7000, 7001, 7002, 7003, 4008, 4027})
            EXPECT_TRUE(Control(d, id)->isVisible()) << id;
        ClickCheck(Control<QCheckBox>(d, 7000));
        QTest::mouseClick(Control<QPushButton>(d, 2), Qt::LeftButton);
    });
    DriverSet();
    // A queued step runs once, so the second dialog needs its own.
    WhenWindow("Print Setup", [&](QWidget* d) {
        ClickCheck(Control<QCheckBox>(d, 7001));
        QTest::keyClick(d, Qt::Key_Escape);
    });
    DriverSet();
    // The media names the dialog lists are written back; nothing else.
    EXPECT_EQ(profile::GetInt(Ini("R920A"), "Parameters", "COLORCUSED", -1), -1);
    EXPECT_EQ(profile::GetInt(Ini("R920A"), "Parameters", "COLORMUSED", -1), -1);
    // The value written at the start, neither lost nor replaced.
    EXPECT_EQ(profile::GetInt(Ini("R920A"), "Parameters", "PrintMODE", -1), 2);
    EXPECT_EQ(profile::GetString(Ini("R920A"), "Media Name", "Media14", ""), "Media14");
    EXPECT_TRUE(Messages().empty());
}

// Goes three dialogs deep, from Print Setup through Important Setup to head control, and cancels
// them from the inside out.
TEST_F(SetupLibraryTest, ImportantSetupExchangesTheGeometryAndOpensTheHeadControlDialog)
{
    WriteIni("R920A", {{"HeadCounts", 0}});
    CPrinterEmulator& printer = StartPrinter(PrinterModel::TwelveHead);
    for (int h = 0; h < 12; ++h) {
        std::fill(printer.Firmware().Bank(h).begin(), printer.Firmware().Bank(h).end(), 128);
        printer.Firmware().Bank(h)[31] = 100;
    }
    printer.Firmware().Sensors().assign(12, 200);
    Load("R920A");
    std::string answer;
    bool ranHeadControl = false;
    WhenWindow("Print Setup", [&](QWidget* d) {
        EXPECT_EQ(Control<QComboBox>(d, 4027)->currentIndex(), 0);
        AnswerMessage(answer, "Yes");
        WhenWindow("Important Setup", [&](QWidget* i) {
            EXPECT_FALSE(Control(i, 8012)->isEnabled());
            EXPECT_FALSE(Control(i, 4002)->isEnabled());
            EXPECT_TRUE(Control(i, 8011)->isEnabled());
            // A guard the printer never saw: DownLoad changes nothing.
            QTest::mouseClick(Control<QPushButton>(i, 8000), Qt::LeftButton);
            EXPECT_EQ(Control<QLineEdit>(i, 8012)->text(), "255");
            // Four packets went out, so the unchanged edit is not due to a request that was never
            // sent.
            EXPECT_EQ(Sent(0xD0, 0xD3).size(), 4u);

            auto* y = Control<QLineEdit>(i, 8013);
            y->selectAll();
            QTest::keyClicks(y, "-12");
            QTest::mouseClick(Control<QPushButton>(i, 8001), Qt::LeftButton);
            const auto sent = Sent(0x50, 0x53);
            // Stops here on a wrong count, because the next lines index into the list.
            ASSERT_EQ(sent.size(), 4u);
            // -12 travels as a two's complement byte: 256 - 12 = 244, which is 0xF4.
            EXPECT_EQ(sent[1][2], 0xF4);
            EXPECT_EQ(sent[2][2], 255 - 240);
            // Overwrites the edit so that the -12 seen after the download can only have come back
            // from the printer, sign included.
            y->selectAll();
            QTest::keyClicks(y, "7");
            QTest::mouseClick(Control<QPushButton>(i, 8000), Qt::LeftButton);
            EXPECT_EQ(y->text(), "-12");

            WhenWindow("Set Head Control Parameters", [&](QWidget* h) {
                ranHeadControl = true;
                EXPECT_EQ(Control<QComboBox>(h, 1121)->count(), 12);
                EXPECT_FALSE(Control(h, 1128)->isEnabled());
                QTest::mouseClick(Control<QPushButton>(h, 1137), Qt::LeftButton);
                // The sensor value 200 set above shows as a negative temperature, so the sign has
                // to survive into the edit.
                EXPECT_EQ(Control<QLineEdit>(h, 1127)->text(), "-1.6");
                EXPECT_EQ(Control<QLineEdit>(h, 1103)->text(), "1");
                QTest::keyClick(h, Qt::Key_Escape);
            });
            // Blocks until the head-control dialog is closed by Escape; only then is Important
            // Setup cancelled, and after it Print Setup.
            QTest::mouseClick(Control<QPushButton>(i, 8018), Qt::LeftButton);
            QTest::mouseClick(Control<QPushButton>(i, 2), Qt::LeftButton);
        });
        QTest::mouseClick(Control<QPushButton>(d, 6011), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(d, 2), Qt::LeftButton);
    });
    DriverSet();
    EXPECT_TRUE(ranHeadControl);
    // Cancelled: the geometry and the head-control values stay out of the INI file.
    EXPECT_EQ(profile::GetString(Ini("R920A"), "Parameters", "SysGroupY2", "none"), "none");
    EXPECT_EQ(profile::GetString(Ini("R920A"), "efValues", "Head0", "none"), "none");
    m_library.Free();
    // Nested dialogs and a message box must not keep the library in memory once it is freed.
    EXPECT_EQ(::dlopen(LibraryPath("R920A").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

} // namespace
} // namespace corvale::testing
