// The Printer menu, File > Print Setup and the print button in the running
// program, driven with the mouse, against the fake driver library.
#include "printing_fixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "app/ChildFrame.h"
#include "app/StatusBar.h"
#include "app/printing/PlanePrintJob.h"
#include "app/printing/PrinterModels.h"
#include "resources/app/AppStrings.h"

namespace corvale::test {
namespace {

// Drives the running program by mouse, then checks the fake library's call log, the recorded
// message boxes and the profile. Every test but the first writes the profile's Model before
// StartProgram, so the program starts with that model. Record() is read as handing over only what
// was logged since the previous read, so expected strings cover one step at a time. The print
// tests rely on the click returning only after the job has ended, and reach into a running job
// through timers.
class PrinterMenuTest : public PrintingAppTest {};

TEST_F(PrinterMenuTest, TheEighteenModelsInBothMenusAndBothLanguages)
{
    for (Language language : {Language::English, Language::Chinese}) {
        SetLanguage(language);
        ASSERT_TRUE(StartProgram());
        const QString title = language == Language::English ? "&Printer" : "&P喷绘机";
        // The pass without a document has to come first, because the document opened in the second
        // pass stays open until StopProgram.
        for (bool withDocument : {false, true}) {
            SCOPED_TRACE(std::string(language == Language::English ? "English" : "Chinese") +
                         (withDocument ? ", menu 129" : ", menu 128"));
            if (withDocument)
                OpenDocument({{8, 8, 1}});
            QMenu* menu = Popup("menuPrinter");
            ASSERT_NE(menu, nullptr);
            EXPECT_EQ(menu->title(), title);
            ASSERT_EQ(menu->actions().size(), kPrinterModelCount);
            for (int model = 0; model < kPrinterModelCount; ++model) {
                const PrinterModelRow& row = kPrinterModels[size_t(model)];
                QAction* action = menu->actions()[model];
                // Both menus must hold the router's own action, so a check mark or enabled state
                // set there shows in whichever menu is up.
                EXPECT_EQ(action, Frame().Router().Action(row.commandId));
                EXPECT_EQ(action->text().toStdString(), row.menuText);
            }
        }
        // The prompts: status text and tool tip, none for the last seven models.
        EXPECT_EQ(Frame().Router().Action(ID_PRINTER_QXR710)->statusTip(), "QUENTA QXR580/R710 QXR860/R920");
        EXPECT_EQ(Frame().Router().Action(ID_PRINTER_R920A)->statusTip(), "Vorsa R920A");
        EXPECT_EQ(Frame().Router().Action(ID_PRINTER_QXV690C)->statusTip(), "");
        StopProgram();
    }
}

TEST_F(PrinterMenuTest, AClickedModelIsCheckedAndWrittenAtOnce)
{
    WriteProfile("Printer", "Model", "-1");
    ASSERT_TRUE(StartProgram());
    for (const auto& [name, checked] : PrinterItems())
        EXPECT_FALSE(checked) << name << ": model -1 checks nothing";
    // Ends on model 3, which the About check at the end relies on.
    for (int model : {0, 7, 8, 17, 3}) {
        SCOPED_TRACE(model);
        ClickMenuItem("menuPrinter", kPrinterModels[size_t(model)].commandId);
        EXPECT_EQ(theApp.m_nPrinterModel, model);
        EXPECT_EQ(ReadProfile("Printer", "Model"), std::to_string(model));
        const auto items = PrinterItems();
        ASSERT_EQ(items.size(), size_t(kPrinterModelCount));
        // Exactly one item may be checked: after clicking model 8, item 8 is checked and item 7,
        // clicked just before, no longer is.
        for (int k = 0; k < kPrinterModelCount; ++k)
            EXPECT_EQ(items[size_t(k)].second, k == model) << items[size_t(k)].first;
    }
    // The ids between the models' are not models: the About button keeps the model.
    for (int id : {int(ID_PRINTER_R710A), 20052, 20057, int(ID_ABOUT_BUTTON)})
        EXPECT_EQ(PrinterModelOfCommand(id), -1) << id;
    Frame().Router().Execute(ID_ABOUT_BUTTON);
    EXPECT_EQ(theApp.m_nPrinterModel, 3);
}

TEST_F(PrinterMenuTest, PrintSetupRunsTheModelsLibraryAndReportsFailures)
{
    WriteProfile("Printer", "Model", "7");
    ASSERT_TRUE(StartProgram());
    ClickMenuItem("menuFile", ID_PRINT_SETUP);
    // No unload here: the library stays loaded after its setup has run.
    EXPECT_EQ(library->Record().calls, "load, setup");
    EXPECT_TRUE(services.messages.empty());

    ClickMenuItem("menuPrinter", kPrinterModels[1].commandId); // R710A.so: not installed
    ClickMenuItem("menuFile", ID_PRINT_SETUP);
    // The loaded library is let go although the new model's cannot be found, and no further load
    // or setup is logged.
    EXPECT_EQ(library->Record().calls, "unload");
    EXPECT_EQ(services.MessageTexts(), std::vector<std::string>{LoadString(IDS_PRINTER_NOT_INSTALLED)});
}

TEST_F(PrinterMenuTest, ThePrintButtonPrintsOnlyAPrintableDocument)
{
    WriteProfile("Printer", "Model", "7");
    ASSERT_TRUE(StartProgram());
    // The button's state comes from the update pass, so the test runs one after each change before
    // looking.
    Frame().Router().UpdateAll();
    ASSERT_NE(PrintButton(), nullptr);
    EXPECT_FALSE(PrintButton()->isEnabled()) << "no document";

    CMirelDoc* document = OpenDocument({{20, 3, 1}, {20, 3, 1}, {20, 3, 1}, {20, 4, 1}});
    Frame().Router().UpdateAll();
    EXPECT_FALSE(PrintButton()->isEnabled()) << "layer 3 one row taller";

    // Makes the last layer 20x3 like the other three, the only change between the disabled and the
    // enabled button.
    document->m_layers[3]->CreateBlank(20, 3, 1, 0xFFFFFF);
    Frame().Router().UpdateAll();
    ASSERT_TRUE(PrintButton()->isEnabled());
    QTest::mouseClick(PrintButton(), Qt::LeftButton);
    // Three rows give three pairs of can and write, then one flush. Unlike Print Setup, a finished
    // job unloads the library.
    EXPECT_EQ(library->Record().calls,
              "load, start 20x3 1, can 1, write 1, can 1, write 1, can 1, write 1, flush 1, unload");
    EXPECT_EQ(services.MessageTexts(), std::vector<std::string>{LoadString(IDS_PRINT_COMPLETED)});
}

TEST_F(PrinterMenuTest, ADocumentBeingPrintedStaysOpenAndInputWaits)
{
    WriteProfile("Printer", "Model", "7");
    // Gives the job something to wait for, so that it lets events in while it runs.
    library->SetAnswers("QelCanWriteNext=0 1\nPauseMs=5\n");
    ASSERT_TRUE(StartProgram());
    CMirelDoc* document = OpenDocument({{16, 60, 1}, {16, 60, 1}, {16, 60, 1}, {16, 60, 1}});
    ASSERT_NE(document, nullptr);
    // While the job runs, the window system asks the document's window and
    // the main window to close, the document is asked whether it may, and the
    // user presses Ctrl+O.
    bool asked = false;
    // Starts at the failing value, as asked does, so the test cannot pass if the lambda never
    // runs.
    bool mayClose = true;
    // Queued before the click, since the click does not return until the job is over. If it fired
    // too early, asked would stay false and the test would fail.
    QTimer::singleShot(0, [&] {
        asked = thePrintJob.IsRunning();
        mayClose = document->CanCloseFrame(document->Frames().front());
        for (CChildFrame* frame : document->Frames())
            frame->close();
        Frame().close();
        QTest::keyClick(&Frame(), Qt::Key_O, Qt::ControlModifier);
    });
    Frame().Router().UpdateAll();
    QTest::mouseClick(PrintButton(), Qt::LeftButton);

    EXPECT_TRUE(asked);
    EXPECT_FALSE(mayClose);
    // ChooseFile records a request even when it is cancelled, so an empty list means Ctrl+O never
    // opened the file dialog.
    EXPECT_TRUE(services.fileRequests.empty()) << "input reached the program mid-job";
    EXPECT_EQ(services.MessageTexts(), std::vector<std::string>{LoadString(IDS_PRINT_COMPLETED)});
    const LibraryRecord record = library->Record();
    // All 60 rows arrived, so the close requests did not cut the job short.
    EXPECT_EQ(record.rows.size(), 60u);
    ASSERT_EQ(theApp.DocTemplate().Documents().size(), 1u);
    EXPECT_EQ(document->Frames().size(), 1u);
    EXPECT_TRUE(Frame().isVisible());
    // Once it has ended, the document closes.
    document->Frames().front()->close();
    QApplication::processEvents();
    EXPECT_TRUE(theApp.DocTemplate().Documents().empty());
}

TEST_F(PrinterMenuTest, TheMessagePaneShowsTheJobsProgressWhileItRuns)
{
    WriteProfile("Printer", "Model", "7");
    library->SetAnswers("QelCanWriteNext=0 1\nPauseMs=5\n");
    ASSERT_TRUE(StartProgram());
    constexpr int kRows = 200;
    ASSERT_NE(OpenDocument({{16, kRows, 1}, {16, kRows, 1}, {16, kRows, 1}, {16, kRows, 1}}), nullptr);
    CStatusBar* bar = Frame().StatusBar();
    auto* pane = bar->findChild<QLabel*>(QStringLiteral("pane0"));
    ASSERT_NE(pane, nullptr);

    // Looked at whenever the job lets the window system in, against the rows
    // the library has been given by then.
    struct Sample {
        QString text;
        QString expected;
        bool shown;
        int barValue;
        int percent;
    };
    std::vector<Sample> samples;
    size_t written = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // Returns before Record() is read, so rows logged by then are left for the next tick that
        // counts.
        if (!thePrintJob.IsRunning() || !host->IsBusy())
            return;
        // Summed up because each read yields only the new rows.
        written += library->Record().rows.size();
        // Rounds halves up: 1 row of 200 is 0.5 and gives 1, 2 rows give 1, 3 rows give 2.
        const int percent = int(written * 100 / kRows + (written * 100 % kRows >= kRows / 2 ? 1 : 0));
        auto* progress = bar->findChild<QProgressBar*>(QStringLiteral("progress"));
        // The number is padded to three places and the two trailing spaces count. A missing
        // progress bar is stored as not shown with value -1, which no percentage equals, so it
        // fails below instead of crashing here.
        samples.push_back({bar->GetPaneText(0), QString::asprintf("Sendto Printer %3d %% Complete  ", percent),
                           pane->isVisible() && bar->currentMessage().isEmpty() && progress != nullptr &&
                               progress->isVisible(),
                           progress != nullptr ? progress->value() : -1, percent});
    });
    sampler.start(0);
    Frame().Router().UpdateAll();
    // The pointer rests on the button, whose prompt shows over the message pane, as when a user clicks it.
    QTest::mouseMove(PrintButton());
    QTest::mouseClick(PrintButton(), Qt::LeftButton);
    sampler.stop();

    ASSERT_GE(samples.size(), 2u);
    // The first sample must precede the first row, as a single row already rounds to 1.
    EXPECT_EQ(samples.front().percent, 0);
    for (const Sample& sample : samples) {
        EXPECT_EQ(sample.text.toStdString(), sample.expected.toStdString());
        EXPECT_TRUE(sample.shown) << sample.text.toStdString();
        EXPECT_EQ(sample.barValue, sample.percent);
    }
    EXPECT_GT(samples.back().percent, samples.front().percent) << "the percentage never advanced";
    EXPECT_EQ(services.MessageTexts(), std::vector<std::string>{LoadString(IDS_PRINT_COMPLETED)});
    // The pane is cleared once the job has ended.
    EXPECT_EQ(bar->GetPaneText(0), "");
}

} // namespace
} // namespace corvale::test
