// The head-control dialog in Qt, offscreen, over the in-process emulated
// printer: its controls by id, a download shown in the edits and drawn in
// the graph, the EF kept per head when the selector moves, and Enter
// taking the dialog's OK.
#include "gui_fixture.h"

#include "driver/DeviceLink.h"
#include "driver/HeadControlDlg.h"
#include "driver/dialogs/QtDriverUi.h"
#include "driver/models/ModelProfile.h"
#include "emulator/PrinterEmulator.h"
#include "platform/Clock.h"
#include "platform/Profile.h"
#include "resources/driver/DriverStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>

namespace corvale::testing {
namespace {

using Dlg = CHeadControlDlg;

// Opens the head-control dialog against an emulated printer and drives it with simulated mouse and
// keyboard input. A test calls Use to choose the model and connect the printer, queues a step with
// WhenModal and then calls DoModal, which blocks while its event loop runs the step. The step has
// to close the dialog, or DoModal does not return; saved values are checked afterwards. Model,
// settings, port links, clock and user interface are process-wide, so TearDown resets them all.
class HeadControlDialogTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        RegisterDriverStrings();
        SetDriverUi(&m_ui);
        SetClock(&m_clock);
    }
    void TearDown() override
    {
        // The links came from the printer, so they are withdrawn before it is destroyed.
        SetPortLinks(nullptr);
        m_printer.reset();
        // Clock and user interface are members of this fixture and die with it; the global
        // pointers must be cleared before that.
        SetClock(nullptr);
        SetDriverUi(nullptr);
        SelectModel(kR920A);
        theDriverSettings = CDriverSettings();
        // Last, because it removes the profile folder that the code above may still use.
        DialogTest::TearDown();
    }
    // Must run before the dialog is built. The head count is set after the settings are replaced,
    // since the replacement would overwrite it; 0 means one head per colour.
    void Use(const CModelProfile& model, emulator::PrinterModel printer, int headCounts)
    {
        SelectModel(model);
        theDriverSettings = CDriverSettings();
        theDriverSettings.m_nHeadCounts = headCounts;
        m_printer = std::make_unique<emulator::CPrinterEmulator>(emulator::EmulatorOptions::ForModel(printer));
        m_links = m_printer->Links();
        SetPortLinks(&m_links);
    }

    CQtDriverUi m_ui;
    CVirtualClock m_clock;
    std::unique_ptr<emulator::CPrinterEmulator> m_printer;
    PortLinks m_links;
};

// Accepts dark shades as well as pure black, so a smoothed curve line still counts.
bool IsBlack(QRgb pixel)
{
    return qRed(pixel) < 80 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

TEST_F(HeadControlDialogTest, DownloadShowsTheBanksAndTheGraphAndOkKeepsTheEfOfEachHead)
{
    Use(kR920A, emulator::PrinterModel::TwelveHead, 0);
    for (int h = 0; h < 12; ++h) {
        auto& bank = m_printer->Firmware().Bank(h);
        // Nearly uniform banks make the voltage curves flat, so the graph check below needs just
        // one height.
        std::fill(bank.begin(), bank.end(), 128);
        bank[31] = 100;
    }
    m_printer->Firmware().Sensors().assign(12, 128);
    // Stored before the dialog opens, which is expected to show it as head 0's EF.
    profile::WriteString(CDriverSettings::IniPath(), "efValues", "Head0", "0.9");

    Dlg dlg;
    bool ran = false;
    WhenModal<QDialog>([&](QDialog* d) {
        ran = true;
        EXPECT_EQ(d->windowTitle(), "Set Head Control Parameters");
        for (int id : {Dlg::kAllHeads, Dlg::kHeadList, Dlg::kEfEdit, Dlg::kViscosityPathEdit, Dlg::kVoltagePathEdit,
                       Dlg::kGraph, Dlg::kReadViscosity, Dlg::kReadCurve, Dlg::kSaveCurve, Dlg::kUpload,
                       Dlg::kDownload, kIdOk})
            Control(d, id);
        auto* heads = Control<QComboBox>(d, Dlg::kHeadList);
        ASSERT_EQ(heads->count(), 12);
        EXPECT_EQ(heads->itemText(5), "Head5-Y");
        EXPECT_EQ(Control<QPushButton>(d, Dlg::kDownload)->text(), "DownLoad");
        // With one head per colour only heads 0, 3, 6 and 9 are present, and only their edits
        // accept input.
        for (int h = 0; h < 12; ++h)
            EXPECT_EQ(Control(d, Dlg::kTemperatureEdits[h])->isEnabled(), h % 3 == 0) << h;
        auto* ef = Control<QLineEdit>(d, Dlg::kEfEdit);
        EXPECT_EQ(ef->text(), "0.9");

        // With this box checked the download also fills head 3, although head 0 is the selected
        // one. Absent head 4 shows 0.
        ClickCheck(Control<QCheckBox>(d, Dlg::kAllHeads));
        QTest::mouseClick(Control<QPushButton>(d, Dlg::kDownload), Qt::LeftButton);
        EXPECT_EQ(ef->text(), "1");
        EXPECT_EQ(Control<QLineEdit>(d, Dlg::kTemperatureEdits[3])->text(), "24.8");
        EXPECT_EQ(Control<QLineEdit>(d, Dlg::kTemperatureEdits[4])->text(), "0");

        // The flat 27.5 V curves, from 10 to 40 degrees, in the graph's scale.
        const QRect g = Control(d, Dlg::kGraph)->geometry();
        // The full width stands for 40 degrees and the full height for 30 V, with y counted from
        // the bottom. 25 degrees thus lies at 0.625 of the width, and 27.5 V one twelfth of the
        // height below the top.
        const double sx = g.width() * 0.025;
        const double sy = g.height() / 30.0;
        const QImage image = d->grab().toImage();
        const int y = int(std::lround(g.top() + g.height() - 27.5 * sy));
        for (double t : {12.0, 25.0, 38.0}) {
            const int x = int(std::lround(g.left() + t * sx));
            EXPECT_TRUE(IsBlack(image.pixel(x, y))) << t;
            // Four pixels higher must be clear, otherwise a filled dark area would pass as a
            // curve.
            EXPECT_FALSE(IsBlack(image.pixel(x, y - 4))) << t;
        }
        // 5 degrees lies left of the curve's start at 10, so nothing may be drawn there.
        EXPECT_FALSE(IsBlack(image.pixel(int(std::lround(g.left() + 5 * sx)), y)));

        // Edit head 0's EF, move to head 3 with the keyboard: head 0 keeps 1.25.
        ef->selectAll();
        QTest::keyClicks(ef, "1.25");
        heads->setFocus();
        QTest::keyClick(heads, Qt::Key_Down);
        QTest::keyClick(heads, Qt::Key_Down);
        QTest::keyClick(heads, Qt::Key_Down);
        EXPECT_EQ(heads->currentIndex(), 3);
        EXPECT_EQ(ef->text(), "1");
        // Moving the selector is what stores the typed text under the head being left.
        EXPECT_DOUBLE_EQ(dlg.m_dEF[0], 1.25);
        ef->selectAll();
        QTest::keyClicks(ef, "0.8");
        // Head 3's EF is still only in the edit here; accepting the dialog has to store it without
        // a selector move.
        QTest::keyClick(ef, Qt::Key_Return);
    });
    EXPECT_EQ(dlg.DoModal(), kIdOk);
    EXPECT_TRUE(ran);
    const std::filesystem::path ini = CDriverSettings::IniPath();
    EXPECT_EQ(profile::GetString(ini, "efValues", "Head0", ""), "1.25");
    EXPECT_EQ(profile::GetString(ini, "efValues", "Head3", ""), "0.80");
    // Absent heads are written too, and every value checked has two decimals.
    EXPECT_EQ(profile::GetString(ini, "efValues", "Head1", ""), "1.00");
}

TEST_F(HeadControlDialogTest, MessagesAreModalBoxesWithTheLibrarysTextAndEscSavesNothing)
{
    Use(kQXR580, emulator::PrinterModel::FourHead, 0);
    Dlg dlg;
    std::string message;
    WhenModal<QDialog>([&](QDialog* d) {
        EXPECT_EQ(Control<QComboBox>(d, Dlg::kHeadList)->itemText(1), "Head1-Y");
        EXPECT_EQ(Control<QPushButton>(d, Dlg::kSaveCurve)->text(), "Save curve");
        // Queued before the click, because the click does not return until the message box is
        // closed.
        AnswerMessage(message, "OK");
        QTest::mouseClick(Control<QPushButton>(d, Dlg::kSaveCurve), Qt::LeftButton);
        EXPECT_EQ(message, "invalid voltage control curve");
        auto* ef = Control<QLineEdit>(d, Dlg::kEfEdit);
        ef->selectAll();
        QTest::keyClicks(ef, "1.4");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), kIdCancel);
    EXPECT_EQ(ReadFile(m_folder / "messages.txt"), "238\tinvalid voltage control curve\n");
    // The fallback "none" shows that the key was never written, so the typed 1.4 was dropped.
    EXPECT_EQ(profile::GetString(CDriverSettings::IniPath(), "efValues", "Head0", "none"), "none");
}

TEST_F(HeadControlDialogTest, ChineseTextsComeFromTheLibrarysTables)
{
    Use(kR920A, emulator::PrinterModel::TwelveHead, 2);
    // Set before the dialog is built so that its texts come out in Chinese; the base TearDown goes
    // back to the locale's language.
    SetLanguage(Language::Chinese);
    Dlg dlg;
    std::string message;
    std::string button;
    WhenModal<QDialog>([&](QDialog* d) {
        EXPECT_EQ(d->windowTitle().toStdString(), "设置喷头控制参数");
        EXPECT_EQ(Control<QPushButton>(d, kIdOk)->text().toStdString(), "确定");
        // Takes the first button whatever its text, and keeps that text to compare after the
        // dialog has closed.
        WhenModal<QMessageBox>([&](QMessageBox* box) {
            message = box->text().toStdString();
            button = box->buttons().front()->text().toStdString();
            box->buttons().front()->click();
        });
        QTest::mouseClick(Control<QPushButton>(d, Dlg::kSaveCurve), Qt::LeftButton);
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_EQ(dlg.DoModal(), kIdCancel);
    EXPECT_EQ(message, "无效的电压控制曲线");
    EXPECT_EQ(button, "确定");
}

} // namespace
} // namespace corvale::testing
