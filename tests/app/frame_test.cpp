// The main frame: status bar and clock, panels and bars, the stored bar
// layout, menus swapping with the documents, the frame's own commands.
#include "app_fixture.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/AboutDialog.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "engine/RasterImage.h"
#include "app/ChildFrame.h"
#include "app/Document.h"
#include "app/StatusBar.h"
#include "resources/app/AppCommands.h"
#include "resources/app/AppStrings.h"

namespace corvale::test {
namespace {

// Runs the whole program under the fixture, drives its main frame through the command router or by
// clicks on tool bar buttons, and checks the widgets, documents and stored profile that result.
// Frame() is used only after StartProgram, and the tests of stored settings write the profile
// before a start or read it after StopProgram. Modal dialogs, messages and file choices go through
// the fixture's services object, which records them and gives the prepared answers. MenuTitles and
// ClickToolButton are the shared ways to read the menu bar and press a button.
class FrameTest : public AppTest {
protected:
    // Returns the titles in bar order with their ampersands, so a comparison also covers the
    // mnemonics and the order of the menus.
    QStringList MenuTitles()
    {
        QStringList titles;
        for (QAction* action : Frame().menuBar()->actions())
            titles << action->text();
        return titles;
    }
    // Goes from command ID to the router's action to the widget the tool bar made for it;
    // widgetForAction gives null when the action is not on that bar. The ASSERT leaves only this
    // helper, so the calling test continues after a failure.
    void ClickToolButton(int id)
    {
        QWidget* button = Frame().MainToolBar()->widgetForAction(Frame().Router().Action(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

// Hours 0 and 12 both show as 12, and from 13 on 12 is subtracted, so 21:05 reads 09:05 PM. The
// two spaces before AM or PM and the one after it are part of the expected text.
TEST(ClockText, Table)
{
    const struct {
        int hour, minute;
        const char* text;
    } cases[] = {
        {0, 5, "12:05  AM "}, {9, 5, "09:05  AM "}, {11, 59, "11:59  AM "},
        {12, 0, "12:00  PM "}, {13, 1, "01:01  PM "}, {21, 5, "09:05  PM "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatClockText(c.hour, c.minute), c.text) << c.hour << ":" << c.minute;
}

TEST_F(FrameTest, StatusBarPanesAndClock)
{
    ASSERT_TRUE(StartProgram());
    CStatusBar* bar = Frame().StatusBar();
    // The position in this list is the pane index: 218 is pane 5, 130 is pane 6 and 116 is pane 7.
    // The index checks below depend on that order.
    const std::vector<int> ids = {0, 231, 232, 233, 234, 218, 130, 116};
    ASSERT_EQ(bar->GetCount(), int(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(bar->GetItemID(int(i)), ids[i]);
    EXPECT_EQ(Frame().m_nClockPane, 7);
    EXPECT_EQ(Frame().m_nCoordPane, 6);
    EXPECT_EQ(bar->GetPaneText(1), " H1Temp");
    EXPECT_EQ(bar->GetPaneText(5), "       Ready            ");
    EXPECT_EQ(bar->GetPaneText(6), QString(32, ' '));
    // Each fixed pane is as wide as its text.
    EXPECT_EQ(bar->GetPaneWidth(5), bar->TextWidth(bar->GetPaneText(5)));
    // The update pass gives the clock its text and the pane its width.
    Frame().Router().UpdateAll();
    // The pane is read before the current time. If the update ran at 10:04:59 and the time is
    // taken at 10:05:00, the pane still shows 10:04, which the text for one minute earlier
    // accepts. QTime wraps at midnight, so this holds there too.
    const QString clock = bar->GetPaneText(7);
    const QTime now = QTime::currentTime();
    const QString before = QString::fromStdString(FormatClockText(now.addSecs(-60).hour(), now.addSecs(-60).minute()));
    const QString current = QString::fromStdString(FormatClockText(now.hour(), now.minute()));
    EXPECT_TRUE(clock == current || clock == before) << clock.toStdString();
    EXPECT_EQ(bar->GetPaneWidth(7), bar->TextWidth(clock));
    // Found by object name among the bar's children; a timer with another name or another parent
    // gives null here.
    auto* timer = bar->findChild<QTimer*>(QStringLiteral("clockTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 10000);
}

TEST_F(FrameTest, PanelsToggleFromTheToolBarAndKeepTheirPlace)
{
    ASSERT_TRUE(StartProgram());
    QDialog* layers = Frame().LayersPanel();
    QDialog* navigator = Frame().NavigatorPanel();
    EXPECT_FALSE(layers->isVisible());
    EXPECT_FALSE(navigator->isVisible());
    ClickToolButton(ID_SHOW_LAYERS_BUTTON);
    EXPECT_TRUE(layers->isVisible());
    EXPECT_TRUE(Frame().Router().Action(ID_SHOW_LAYERS)->isChecked());
    // The panel is moved off its first position, so a panel that went back to its default place
    // when shown again would fail the comparison below.
    layers->move(layers->pos() + QPoint(37, 21));
    // The position is read back instead of computed, so an adjustment made by the window system
    // during the move does not matter.
    const QPoint placed = layers->pos();
    ClickToolButton(ID_SHOW_LAYERS_BUTTON);
    EXPECT_FALSE(layers->isVisible());
    EXPECT_FALSE(Frame().Router().Action(ID_SHOW_LAYERS)->isChecked());
    ClickToolButton(ID_SHOW_LAYERS_BUTTON);
    EXPECT_EQ(layers->pos(), placed);

    ClickToolButton(ID_SHOW_NAVIGATOR_BUTTON);
    EXPECT_TRUE(navigator->isVisible());
    EXPECT_TRUE(Frame().Router().Action(ID_SHOW_NAVIGATOR)->isChecked());
    // The palette bar is visible after a start without a stored layout, so a single click has to
    // hide it.
    ClickToolButton(ID_SHOW_PALETTE);
    EXPECT_FALSE(Frame().PaletteBar()->isVisible());
    ClickToolButton(ID_CALCULATOR);
    EXPECT_EQ(services.calculatorCount, 1);
}

TEST_F(FrameTest, BarLayoutSurvivesARestartAndADamagedOneIsIgnored)
{
    ASSERT_TRUE(StartProgram());
    // Both bars are switched away from their visible default; otherwise a restart that ignored the
    // stored layout would pass as well.
    Frame().Router().Execute(ID_SHOW_PALETTE);
    Frame().Router().Execute(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(Frame().PaletteBar()->isVisible());
    EXPECT_FALSE(Frame().MainToolBar()->isVisible());
    StopProgram();
    EXPECT_NE(ReadProfile(kBarStateSection, kBarStateKey), "<none>");

    ASSERT_TRUE(StartProgram());
    EXPECT_FALSE(Frame().PaletteBar()->isVisible());
    EXPECT_FALSE(Frame().MainToolBar()->isVisible());
    // The status bar was not toggled, so restoring the layout must leave it shown.
    EXPECT_TRUE(Frame().StatusBar()->isVisible());
    StopProgram();

    // Not base64, base64 of nothing Qt wrote, a truncated real state: all ignored.
    const std::string stored = ReadProfile(kBarStateSection, kBarStateKey);
    // The real state was read once before the loop, because each pass overwrites the stored value.
    // The halved copy comes from a layout with both bars hidden, so applying even part of it could
    // show up as a hidden bar.
    for (const std::string& damaged : {std::string("!!not a state!!"), std::string("AAAAAAAAAAAAAAAA"),
                                       stored.substr(0, stored.size() / 2)}) {
        SCOPED_TRACE(damaged);
        // Written while the program is stopped, so that the following start finds it.
        WriteProfile(kBarStateSection, kBarStateKey, damaged);
        ASSERT_TRUE(StartProgram());
        EXPECT_TRUE(Frame().PaletteBar()->isVisible());
        EXPECT_TRUE(Frame().MainToolBar()->isVisible());
        // A damaged layout is dropped silently: the bars take their defaults and the user sees no
        // message.
        EXPECT_TRUE(services.messages.empty());
        StopProgram();
    }
}

TEST_F(FrameTest, OldFrameworkSectionsAreLeftAlone)
{
    // Both entries are in place before a complete run, so loading at the start and saving at the
    // end each get the chance to change or delete them.
    WriteProfile("General", "BarState", "old");
    WriteProfile("General-Bar0", "Visible", "1");
    ASSERT_TRUE(StartProgram());
    StopProgram();
    EXPECT_EQ(ReadProfile("General", "BarState"), "old");
    EXPECT_EQ(ReadProfile("General-Bar0", "Visible"), "1");
}

TEST_F(FrameTest, MenusSwapWithTheFirstAndLastDocument)
{
    ASSERT_TRUE(StartProgram());
    const QStringList frameMenus = {"&File", "&Display", "&Printer"};
    const QStringList documentMenus = {"&File", "&Display", "&Windows", "&Printer"};
    EXPECT_EQ(MenuTitles(), frameMenus);
    // Only the steps from no document to one and from one to none change the titles. Opening the
    // second document and closing the first leave them as they are.
    CDocument* first = theApp.DocTemplate().OpenNewDocument();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(MenuTitles(), documentMenus);
    CDocument* second = theApp.DocTemplate().OpenNewDocument();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(MenuTitles(), documentMenus);
    first->OnCloseDocument();
    EXPECT_EQ(MenuTitles(), documentMenus);
    second->OnCloseDocument();
    EXPECT_EQ(MenuTitles(), frameMenus);
    // Deletions requested with deleteLater wait for the event loop, which this test does not
    // return to, so they are carried out here before the window list is examined.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Frame().MdiArea()->subWindowList().isEmpty());
}

TEST_F(FrameTest, MenusInChinese)
{
    // The language is set before the start, so the frame builds its menus and pane texts in it.
    SetLanguage(Language::Chinese);
    ASSERT_TRUE(StartProgram());
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(MenuTitles(), (QStringList{"文件(&F)", "显示(&D)", "&P喷绘机"}));
    EXPECT_EQ(Frame().StatusBar()->GetPaneText(5), QString::fromUtf8("       就绪             "));
}

TEST_F(FrameTest, WindowsTileAndCascade)
{
    ASSERT_TRUE(StartProgram());
    Frame().resize(1000, 800);
    ASSERT_NE(theApp.DocTemplate().OpenNewDocument(), nullptr);
    ASSERT_NE(theApp.DocTemplate().OpenNewDocument(), nullptr);
    // subWindowList returns windows in order of creation by default, so windows[0] belongs to the
    // document opened first.
    const QList<QMdiSubWindow*> windows = Frame().MdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    const QRect area = Frame().MdiArea()->viewport()->rect();
    // Horizontal tiles lie one above the other, vertical ones side by side; together they fill the area.
    Frame().Router().Execute(ID_WINDOW_TILE_HORZ);
    EXPECT_EQ(windows[0]->geometry(), QRect(0, 0, area.width(), area.height() / 2));
    // The second tile takes what the halving leaves over: in an area 701 high the first gets 350
    // rows and the second 351, so no row stays uncovered.
    EXPECT_EQ(windows[1]->geometry(), QRect(0, area.height() / 2, area.width(), area.height() - area.height() / 2));
    Frame().Router().Execute(ID_WINDOW_TILE_VERT);
    EXPECT_EQ(windows[0]->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    EXPECT_EQ(windows[1]->geometry().left(), area.width() / 2);
    Frame().Router().Execute(ID_WINDOW_CASCADE);
    EXPECT_NE(windows[0]->geometry().topLeft(), windows[1]->geometry().topLeft());
}

TEST_F(FrameTest, MaximisedWindowsCascadeAtAUsefulSize)
{
    ASSERT_TRUE(StartProgram());
    Frame().resize(1000, 800);
    // Lets the resize reach the MDI area before the documents open, so their windows are laid out
    // in the final size.
    QApplication::processEvents();
    ASSERT_NE(theApp.DocTemplate().OpenNewDocument(), nullptr);
    ASSERT_NE(theApp.DocTemplate().OpenNewDocument(), nullptr);
    const QRect area = Frame().MdiArea()->viewport()->rect();
    Frame().Router().Execute(ID_WINDOW_CASCADE);
    for (QMdiSubWindow* w : Frame().MdiArea()->subWindowList()) {
        EXPECT_FALSE(w->isMaximized());
        // The lower bound is relative to the area: with a width of 990 a window must be at least
        // 330 wide. A window restored to a tiny normal size fails here.
        EXPECT_GE(w->width(), area.width() / 3);
        EXPECT_GE(w->height(), area.height() / 3);
    }
}

TEST_F(FrameTest, WindowsMenuListsTheOpenDocuments)
{
    ASSERT_TRUE(StartProgram());
    ASSERT_NE(theApp.DocTemplate().OpenNewDocument(), nullptr);
    ASSERT_NE(theApp.DocTemplate().OpenNewDocument(), nullptr);
    QMenu* menu = Frame().menuBar()->findChild<QMenu*>(QStringLiteral("menuWindows"));
    ASSERT_NE(menu, nullptr);
    // The menu is never really opened, so the signal that has the window list rebuilt is emitted
    // by hand. Window entries are told from the fixed commands by an ampersand followed by a
    // digit, as in "&1 name".
    const auto listed = [&] {
        emit menu->aboutToShow();
        std::vector<QAction*> items;
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->text().startsWith('&') && action->text()[1].isDigit())
                items.push_back(action);
        return items;
    };
    const QList<QMdiSubWindow*> windows = Frame().MdiArea()->subWindowList();
    std::vector<QAction*> items = listed();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->text(), "&1 " + windows[0]->windowTitle());
    EXPECT_TRUE(items[1]->isChecked()) << "the newest window is the active one";
    // Triggering an entry has to activate its window; the first is chosen because the second is
    // already active.
    items[0]->trigger();
    EXPECT_EQ(Frame().MdiArea()->activeSubWindow(), windows[0]);
    // The actions are fetched again, since a rebuilt list need not keep the objects the earlier
    // pointers refer to.
    items = listed();
    ASSERT_EQ(items.size(), 2u) << "the list is made anew, not appended";
    EXPECT_TRUE(items[0]->isChecked());
}

TEST_F(FrameTest, FileOpenAsksTheFileChooser)
{
    ASSERT_TRUE(StartProgram());
    services.fileChoices = {"", (root / "motif.group").string()};
    Frame().Router().Execute(ID_FILE_OPEN); // cancelled
    EXPECT_TRUE(theApp.DocTemplate().Documents().empty());
    // Exactly one request is expected, and the ASSERT also protects the access to element 0 below.
    ASSERT_EQ(services.fileRequests.size(), 1u);
    const FileDialogRequest& request = services.fileRequests[0];
    EXPECT_TRUE(request.bOpen);
    // The filter index counts from one, as in the Windows file dialog, so 4 selects filters[3],
    // the group files.
    EXPECT_EQ(request.nFilterIndex, 4);
    ASSERT_EQ(request.filters.size(), 5u);
    EXPECT_EQ(request.filters[3].first, "Group Files (*.group)");
    EXPECT_EQ(request.filters[4].second, "*.pcx;*.bmp;*.tif;*.group");
    EXPECT_TRUE(request.flags & OFN_FILEMUSTEXIST);
    EXPECT_EQ(request.nTemplate, 139);
}

TEST_F(FrameTest, RecentFileThatNoLongerOpensLeavesTheList)
{
    const std::string design = (std::filesystem::path(CORVALE_SOURCE_DIR) / "samples" / "motif.group").string();
    const std::string gone = (root / "gone.group").string();
    WriteProfile(kRecentFileSection, "File1", gone);
    WriteProfile(kRecentFileSection, "File2", design);
    ASSERT_TRUE(StartProgram());
    CRecentFileList& recent = theApp.RecentFiles();
    ASSERT_EQ(recent.GetCount(), 2);
    // The command IDs of the entries are consecutive. With two files stored, offset 1 is the last
    // enabled entry and offset 2 is already past the end.
    EXPECT_TRUE(Frame().Router().Action(ID_FILE_MRU_FILE1 + 1)->isEnabled());
    EXPECT_FALSE(Frame().Router().Query(ID_FILE_MRU_FILE1 + 2).m_bEnabled);

    // The first entry names the file that is gone. The attempt must give a message, open no
    // document and remove the entry, which moves the design from index 1 to index 0.
    Frame().Router().Execute(ID_FILE_MRU_FILE1);
    EXPECT_FALSE(services.messages.empty()); // why it did not open
    EXPECT_TRUE(theApp.DocTemplate().Documents().empty());
    ASSERT_EQ(recent.GetCount(), 1);
    EXPECT_EQ(recent[0], design);
    // A file of the current folder shows by its name alone.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(design).parent_path());
    // The entry texts depend on the current folder, so the menus are rebuilt after the folder
    // changes.
    Frame().RebuildMenus();
    EXPECT_EQ(Frame().Router().Action(ID_FILE_MRU_FILE1)->text(), "&1 motif.group");
    // The current folder belongs to the whole process, so it is put back for the code and tests
    // that follow.
    std::filesystem::current_path(before);

    // The entry that opens moves to the front and stays.
    Frame().Router().Execute(ID_FILE_MRU_FILE1);
    EXPECT_EQ(theApp.DocTemplate().Documents().size(), 1u);
    EXPECT_EQ(Frame().CurrentMenu(), IDR_DOCUMENT);
    StopProgram();
    EXPECT_EQ(ReadProfile(kRecentFileSection, "File1"), design);
    // Every stored key is checked, so the removed path cannot linger under a later number.
    for (const std::string& key : profile::GetKeys(Profile(), kRecentFileSection))
        EXPECT_NE(ReadProfile(kRecentFileSection, key), gone) << key;
}

TEST_F(FrameTest, AboutBoxShowsTheSystemLines)
{
    ASSERT_TRUE(StartProgram());
    std::vector<QString> lines;
    // Must be set before the click, because the dialog runs inside it. The lines are copied while
    // the dialog exists, and the returned IDOK is its result.
    services.onModal = [&](QDialog& dialog) {
        auto* about = qobject_cast<CAboutDialog*>(&dialog);
        // EXPECT with a separate null test is used because ASSERT returns without a value, which
        // does not compile in a lambda returning int.
        EXPECT_NE(about, nullptr);
        if (about != nullptr)
            for (int id : {115, 116, 117, 1028, 1029})
                lines.push_back(about->Line(id));
        EXPECT_EQ(dialog.windowTitle(), "About Lumo");
        return int(IDOK);
    };
    ClickToolButton(ID_ABOUT_BUTTON);
    ASSERT_EQ(lines.size(), 5u);
    const AboutLines expected = FormatAboutLines(ReadAboutSystemValues());
    EXPECT_EQ(lines[0].toStdString(), expected.computer);
    EXPECT_EQ(lines[1].toStdString(), expected.user);
    EXPECT_EQ(lines[2].toStdString(), expected.cpu);
    // Only the labels of the last two lines are compared, as a figure such as free disk space can
    // change between two readings.
    EXPECT_TRUE(lines[3].startsWith("Total Physical Memory:\t\t"));
    EXPECT_TRUE(lines[4].startsWith("Current Disk Avail Space:\t"));
    EXPECT_EQ(services.modalCount, 1);
}

TEST_F(FrameTest, ExitClosesTheFrameAndItsDocuments)
{
    ASSERT_TRUE(StartProgram());
    ASSERT_NE(theApp.DocTemplate().OpenNewDocument(), nullptr);
    Frame().Router().Execute(ID_APP_EXIT);
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_TRUE(theApp.DocTemplate().Documents().empty());
}

TEST_F(FrameTest, RepeatDisplayGivesTheShownLayersTheActiveLayersNewFlag)
{
    ASSERT_TRUE(StartProgram());
    CCommandRouter& router = Frame().Router();
    // Without a view nothing happens, and nothing is checked.
    EXPECT_TRUE(router.Execute(ID_REPEAT_DISPLAY));
    EXPECT_FALSE(router.Action(ID_REPEAT_DISPLAY)->isChecked());

    auto* document = dynamic_cast<CMirelDoc*>(theApp.DocTemplate().OpenNewDocument());
    ASSERT_NE(document, nullptr);
    for (int i = 0; i < 2; ++i) {
        auto* layer = new CRasterImage;
        layer->CreateBlank(64, 32, 8, 0xFFFFFF);
        document->AddLayer(layer, false);
    }
    // A new document already has one layer, so the two added ones make three.
    ASSERT_EQ(document->m_nLayerCount, 3);
    document->SetActiveLayer(0);
    CMirelView* view = theApp.m_pCurrentView;
    ASSERT_NE(view, nullptr);
    // The display list holds layer indexes: 0 and 1 are shown, 2 is not.
    view->m_displayList = {0, 1};
    // The flags differ: the active layer's is off, the other shown layer's on; layer 2 is not shown.
    document->m_layers[0]->m_bRepeatOn = 0;
    document->m_layers[1]->m_bRepeatOn = 1;
    document->m_layers[2]->m_bRepeatOn = 1;
    // The new flag is the opposite of the active layer's old one, 0 to 1, and every shown layer
    // receives it. Layer 1 therefore stays at 1; flipping each layer on its own would have set it
    // to 0.
    ClickToolButton(ID_REPEAT_DISPLAY);
    EXPECT_EQ(document->m_layers[0]->m_bRepeatOn, 1);
    EXPECT_EQ(document->m_layers[1]->m_bRepeatOn, 1);
    EXPECT_TRUE(router.Action(ID_REPEAT_DISPLAY)->isChecked());
    ClickToolButton(ID_REPEAT_DISPLAY);
    EXPECT_EQ(document->m_layers[0]->m_bRepeatOn, 0);
    EXPECT_EQ(document->m_layers[1]->m_bRepeatOn, 0);
    // Only this second click tells whether the hidden layer is left out: the flag handed out is
    // now 0, while layer 2 keeps its 1.
    EXPECT_EQ(document->m_layers[2]->m_bRepeatOn, 1);
    EXPECT_FALSE(router.Action(ID_REPEAT_DISPLAY)->isChecked());
}

TEST_F(FrameTest, ImageReverseInvertsTheActiveLayersPalette)
{
    ASSERT_TRUE(StartProgram());
    auto* document = dynamic_cast<CMirelDoc*>(theApp.DocTemplate().OpenNewDocument());
    ASSERT_NE(document, nullptr);
    CRasterImage* active = document->GetActiveImage();
    ASSERT_NE(active, nullptr);
    ASSERT_EQ(active->GetBitsPerPixel(), 8);
    // Cleared first, so the 1 found at the end must come from the command.
    active->m_bModified = 0;
    // A copy is needed because the command changes the palette in place.
    std::vector<RGBQUAD> before(active->m_pPalette, active->m_pPalette + 256);
    uint32_t pixel = 0;
    active->GetPixel(pixel, 3, 4);
    EXPECT_TRUE(Frame().Router().Execute(ID_IMAGE_REVERSE));
    // An 8-bit layer keeps its pixels; each palette entry becomes its complement.
    for (int i = 0; i < 256; ++i) {
        // For example, a red value of 200 must become 55.
        EXPECT_EQ(active->m_pPalette[i].rgbRed, 255 - before[size_t(i)].rgbRed) << i;
        EXPECT_EQ(active->m_pPalette[i].rgbBlue, 255 - before[size_t(i)].rgbBlue) << i;
    }
    uint32_t after = 0;
    active->GetPixel(after, 3, 4);
    EXPECT_EQ(after, pixel);
    EXPECT_EQ(active->m_bModified, 1);
}

} // namespace
} // namespace corvale::test
