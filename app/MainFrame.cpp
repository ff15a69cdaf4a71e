/*
 * Builds the main window around an MDI area and connects its menus, bars and panels to routed
 * commands. The constructor sets up only the router and the handlers; OnCreate makes the widgets,
 * and many handlers use them without a check, so it has to succeed before commands run. Commands
 * are offered to the active view, its document and its frame before this window and the
 * application. The router's update signal in turn refreshes the status panes. The menu bar changes
 * when the first document opens or the last one goes, and the bar layout is saved on closing and
 * restored at creation.
 */
#include "app/MainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTime>
#include <QToolBar>
#include <algorithm>
#include <cstdio>
#include <string_view>
#include <filesystem>

#include "app/AppServices.h"
#include "app/ChildFrame.h"
#include "app/MirelApp.h"
#include "app/MirelDoc.h"
#include "app/GlobalHelper.h"
#include "app/MirelView.h"
#include "app/QtEngineHost.h"
#include "app/panels/LayersDialog.h"
#include "app/panels/NavigatorDialog.h"
#include "app/panels/PaletteBar.h"
#include "app/StatusBar.h"
#include "app/SystemSetupReserve.h"
#include "app/ToolBarArt.h"
#include "app/dialogs/SystemSetupDialog.h"
#include "app/printing/PrintSetup.h"
#include "engine/ImageOps.h"
#include "engine/RasterImage.h"
#include "engine/TileCache.h"
#include "platform/MemoryStatus.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"
#include "resources/app/AppCommands.h"
#include "resources/app/AppMenus.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

// The status bar's panes before the clock.
const std::vector<int> theIndicators = {
    0, ID_INDICATOR_H1TEMP, ID_INDICATOR_H2TEMP, ID_INDICATOR_H3TEMP, ID_INDICATOR_H4TEMP,
    ID_INDICATOR_READY, ID_INDICATOR_COORD,
};

// The status bar's timer only wakes the update of the clock.
constexpr int kClockTimerMs = 10000;

// The main tool bar's buttons; 0 is a separator.
const int theMainButtons[] = {
    ID_FILE_OPEN, 0, ID_REPEAT_DISPLAY, ID_SHOW_NAVIGATOR_BUTTON, ID_SHOW_LAYERS_BUTTON, ID_SHOW_PALETTE,
    ID_CALCULATOR, 0, ID_ABOUT_BUTTON, ID_PRINT,
};

QString MenuText(const char* english, const char* chinese)
{
    // The literals are UTF-8, which the Chinese texts need to arrive intact.
    return QString::fromUtf8(Localized(english, chinese));
}

} // namespace

std::string FormatClockText(int hour, int minute)
{
    // Midnight and noon both have remainder 0 and must show as 12: hour 0 gives 12 AM, hour 12
    // gives 12 PM and hour 13 gives 01 PM.
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d  %s", twelve, minute, hour < 12 ? "AM " : "PM ");
    return text;
}

CMainFrame::CMainFrame()
{
    setObjectName(QStringLiteral("mainFrame"));
    // Closing the window only hides it, so whoever created the frame still has to delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The chain is asked for through a function instead of being stored, so it follows the active
    // window.
    m_pRouter = new CCommandRouter(this, [this] { return CommandChain(); });
    connect(m_pRouter, &CCommandRouter::Updated, this, [this] { UpdatePanes(); });
    RegisterCommands();
}

CMainFrame::~CMainFrame()
{
    // Documents whose windows go with this frame go too (a start-up that ended
    // after the command line's print, a frame never closed).
    theApp.CloseAllDocuments();
    // The pointer is cleared only while it names this frame, so another main window is left in
    // place.
    if (theApp.m_pMainWnd == this)
        theApp.m_pMainWnd = nullptr;
}

std::vector<CCommandTarget*> CMainFrame::CommandChain() const
{
    CChildFrame* frame = GetActiveFrame();
    CView* view = frame != nullptr ? frame->GetActiveView() : nullptr;
    CDocument* document = view != nullptr ? view->GetDocument() : nullptr;
    // A child frame without an active view can still supply its document, so document commands
    // keep their target.
    if (document == nullptr && frame != nullptr)
        document = frame->GetActiveDocument();
    // The order is the order of precedence handed to the router, from the most specific target to
    // the application. Entries are null when nothing is active, and the cast is needed only
    // because this method is const.
    return {view, document, frame, const_cast<CMainFrame*>(this), &theApp};
}

void CMainFrame::RegisterCommands()
{
    // A tool bar button and a menu entry with different ids, as for the layers and navigator
    // panels, are registered with the same handler, so both do the same.
    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_PRINT_SETUP, [this] { OnPrintSetup(); });
    OnCommand(ID_SYSTEM_SETUP, [this] { OnSystemSetup(); });
    OnCommand(ID_SHOW_LAYERS_BUTTON, [this] { OnShowLayers(); });
    OnCommand(ID_SHOW_LAYERS, [this] { OnShowLayers(); });
    // The pointer is tested first because the handlers are registered in the constructor, before
    // the panels exist.
    OnUpdateCommand(ID_SHOW_LAYERS, [this](CCmdUI& ui) { ui.SetCheck(m_wndLayers && m_wndLayers->isVisible()); });
    OnCommand(ID_SHOW_NAVIGATOR_BUTTON, [this] { OnShowNavigator(); });
    OnCommand(ID_SHOW_NAVIGATOR, [this] { OnShowNavigator(); });
    OnUpdateCommand(ID_SHOW_NAVIGATOR,
                    [this](CCmdUI& ui) { ui.SetCheck(m_wndNavigator && m_wndNavigator->isVisible()); });
    OnCommand(ID_SHOW_PALETTE, [this] { OnShowPalette(); });
    OnCommand(ID_REPEAT_DISPLAY, [this] { OnRepeatDisplay(); });
    OnUpdateCommand(ID_REPEAT_DISPLAY, [](CCmdUI& ui) {
        const CRasterImage* active = theHelper.GetActiveImage();
        ui.SetCheck(active != nullptr && active->m_bRepeatOn != 0);
    });
    OnCommand(ID_IMAGE_REVERSE, [this] { OnImageReverse(); });
    OnCommand(ID_CALCULATOR, [this] { OnCalculator(); });
    OnUpdateCommand(ID_INDICATOR_TIME, [this](CCmdUI& ui) { OnUpdateTime(ui); });
    OnCommand(ID_APP_EXIT, [this] { close(); });
    OnCommand(ID_VIEW_TOOLBAR, [this] { m_wndToolBar->setVisible(!m_wndToolBar->isVisible()); });
    OnUpdateCommand(ID_VIEW_TOOLBAR, [this](CCmdUI& ui) { ui.SetCheck(m_wndToolBar && m_wndToolBar->isVisible()); });
    OnCommand(ID_VIEW_STATUS_BAR, [this] { m_wndStatus->setVisible(!m_wndStatus->isVisible()); });
    OnUpdateCommand(ID_VIEW_STATUS_BAR,
                    [this](CCmdUI& ui) { ui.SetCheck(m_wndStatus && m_wndStatus->isVisible()); });
    // The framework's window commands, with at least one child.
    OnCommand(ID_WINDOW_CASCADE, [this] { CascadeWindows(); });
    OnCommand(ID_WINDOW_TILE_HORZ, [this] { TileWindows(Qt::Horizontal); });
    OnCommand(ID_WINDOW_TILE_VERT, [this] { TileWindows(Qt::Vertical); });
    OnCommand(ID_WINDOW_ARRANGE, [this] { ArrangeIcons(); });
    for (int id : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT, ID_WINDOW_ARRANGE})
        OnUpdateCommand(id, [this](CCmdUI& ui) { ui.Enable(GetActiveFrame() != nullptr); });
}

bool CMainFrame::OnCreate()
{
    setWindowTitle(QString::fromStdString(LoadString(IDS_APP_TITLE)));
    setWindowIcon(ProgramIcon());
    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_pMdiArea);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) { ActiveFrameChanged(w); });

    // The order below matters: the bars must exist before they are docked, and the status bar
    // before the clock pane is added to it.
    CreatePanels();
    if (!CreatePaletteBar())
        return false;
    if (!CreateMainToolBar())
        return false;
    CreateStatusBar();
    // The main tool bar docks at the top, the palette bar at the bottom.
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    addToolBar(Qt::BottomToolBarArea, m_wndPaletteBar);
    // Restoring comes after both tool bars are docked, because restoreState finds them by object
    // name among the bars the window already has. It also overrides the default places just given.
    // The result is ignored: without a stored layout the defaults remain.
    LoadBarState();
    AddClockPane(theIndicators);
    // The index is looked up only now, since AddClockPane has just replaced the whole list of
    // panes.
    m_nCoordPane = m_wndStatus->CommandToIndex(ID_INDICATOR_COORD);
    if (!AllocDisplayBuffer())
        return false;
    AddAccelerators();
    // Zero means that no menu has been built yet, so OnDocumentsChanged sees a difference and
    // builds the first one.
    m_nMenu = 0;
    OnDocumentsChanged();
    return true;
}

void CMainFrame::CreatePanels()
{
    // Hidden tool windows until switched on; their contents are their own classes.
    m_wndLayers = new CLayersDialog(this);
    // Showing the panel leaves the keyboard focus in the document window.
    m_wndLayers->setAttribute(Qt::WA_ShowWithoutActivating);
    m_wndNavigator = new CNavigatorDialog(this);
    m_wndNavigator->setObjectName(QStringLiteral("dlg172"));
    m_wndNavigator->setWindowTitle(MenuText("Navigator", "导航器"));
    m_wndNavigator->setAttribute(Qt::WA_ShowWithoutActivating);
}

bool CMainFrame::CreatePaletteBar()
{
    auto* bar = new CPaletteBar(this);
    theApp.m_pPaletteDialog = bar->m_paletteDialog;
    m_wndPaletteBar = bar;
    // The object name is the key under which the saved layout records this bar. Renaming it loses
    // the position users have stored.
    m_wndPaletteBar->setObjectName(QStringLiteral("bar228"));
    m_wndPaletteBar->setWindowTitle(MenuText("Palette", "调色板"));
    m_wndPaletteBar->setMovable(true);
    m_wndPaletteBar->setAllowedAreas(Qt::BottomToolBarArea);
    return true;
}

bool CMainFrame::CreateMainToolBar()
{
    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QStringLiteral("bar128"));
    m_wndToolBar->setWindowTitle(MenuText("Standard", "标准"));
    m_wndToolBar->setAllowedAreas(Qt::TopToolBarArea);
    m_wndToolBar->setIconSize(ToolBarButtonSize());
    // Buttons use the router's actions, the same source that the menus and accelerators draw on,
    // so the router controls their state.
    for (int id : theMainButtons) {
        if (id == 0) {
            m_wndToolBar->addSeparator();
            continue;
        }
        QAction* action = m_pRouter->Action(id);
        action->setIcon(ToolBarIcon(id));
        m_wndToolBar->addAction(action);
    }
    return true;
}

void CMainFrame::CreateStatusBar()
{
    m_wndStatus = new CStatusBar(this);
    setStatusBar(m_wndStatus);
    // These two panes are only a start; AddClockPane sets the full list later in OnCreate.
    m_wndStatus->SetIndicators({0, ID_INDICATOR_H1TEMP});
    // Long operations (loading, saving, printing) show their progress here.
    if (CQtEngineHost* host = QtEngineHost())
        host->SetStatusBar(m_wndStatus);
}

void CMainFrame::AddClockPane(const std::vector<int>& indicators)
{
    std::vector<int> ids = indicators;
    // The clock goes last, which is why its index is the size less one: seven indicators and the
    // clock give index 7.
    ids.push_back(ID_INDICATOR_TIME);
    m_wndStatus->SetIndicators(ids);
    m_nClockPane = int(ids.size()) - 1;
    // The status bar owns the timer, so it stops with the bar. A tick runs the router's idle pass
    // instead of setting the text itself, and the clock can therefore lag the minute by up to ten
    // seconds.
    auto* clock = new QTimer(m_wndStatus);
    clock->setObjectName(QStringLiteral("clockTimer"));
    connect(clock, &QTimer::timeout, m_pRouter, &CCommandRouter::OnIdle);
    clock->start(kClockTimerMs);
}

bool CMainFrame::AllocDisplayBuffer()
{
    // The screen showing the frame is preferred, then the primary one. With neither, a fixed size
    // of 1024 by 768 at 96 dots per inch is used.
    QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return theApp.AllocDisplayBuffer(1024, 768, 96, 96);
    // Device pixels: what a view composes on a high-density screen.
    const QSize size = screen->geometry().size() * screen->devicePixelRatio();
    return theApp.AllocDisplayBuffer(size.width(), size.height(), int(screen->logicalDotsPerInchX()),
                                     int(screen->logicalDotsPerInchY()));
}

void CMainFrame::AddAccelerators()
{
    for (const AcceleratorResource& key : Accelerators()) {
        QAction* action = m_pRouter->Action(key.id);
        action->setShortcut(QKeySequence(QString::fromLatin1(key.keys)));
        action->setShortcutContext(Qt::WindowShortcut);
        // An action's shortcut works only while the action belongs to a widget, so each one is
        // added to the window even if no menu or bar shows it.
        addAction(action);
    }
}

void CMainFrame::UpdatePanes()
{
    // The active window's title follows its layer, as after the framework's idle pass.
    if (CChildFrame* frame = GetActiveFrame())
        frame->OnUpdateFrameTitle(true);
    if (m_wndStatus == nullptr)
        return;
    // Pane 0 is left out because it has no indicator id. A pane whose handler sets no text keeps
    // what it shows, so panes written directly elsewhere are not wiped.
    for (int i = 1; i < m_wndStatus->GetCount(); ++i) {
        const CCmdUI ui = m_pRouter->Query(m_wndStatus->GetItemID(i));
        if (ui.m_text)
            m_wndStatus->SetPaneText(i, QString::fromStdString(*ui.m_text), false);
    }
}

void CMainFrame::OnUpdateTime(CCmdUI& ui)
{
    const QTime now = QTime::currentTime();
    // This runs through the router like any other update handler; UpdatePanes then puts the text
    // into the pane.
    const QString text = QString::fromStdString(FormatClockText(now.hour(), now.minute()));
    // The pane follows the width of its text in the bar's font.
    if (m_nClockPane >= 0)
        m_wndStatus->SetPaneWidth(m_nClockPane, m_wndStatus->TextWidth(text));
    ui.SetText(text.toStdString());
    ui.Enable(true);
}

void CMainFrame::RebuildMenus()
{
    QMenuBar* bar = menuBar();
    // Clearing first makes the method repeatable. The command actions come from the router and are
    // added again below.
    bar->clear();
    for (const MenuPopupResource& popup : MenuResource(m_nMenu)) {
        QMenu* menu = bar->addMenu(MenuText(popup.english, popup.chinese));
        menu->setObjectName(QString::fromLatin1(popup.name));
        m_pRouter->WatchMenu(menu);
        // The name is compared as text, since comparing two character pointers would compare
        // addresses. The window list is filled each time the menu opens, so it needs no upkeep
        // when windows come and go.
        if (std::string_view(popup.name) == "menuWindows")
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { ListWindows(*menu); });
        for (const MenuItemResource& item : popup.items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            // One entry in the resource stands for the whole list of recent files. It expands to
            // consecutive ids starting at ID_FILE_MRU_FILE1, so that range must stay free of other
            // commands. An empty list shows the entry's own text, disabled.
            if (item.id == ID_FILE_MRU_FILE1) {
                CRecentFileList& recent = theApp.RecentFiles();
                if (recent.GetCount() == 0) {
                    QAction* placeholder = menu->addAction(MenuText(item.english, item.chinese));
                    placeholder->setEnabled(false);
                    continue;
                }
                for (int i = 0; i < recent.GetCount(); ++i) {
                    QAction* action = m_pRouter->Action(ID_FILE_MRU_FILE1 + i);
                    // The error code form keeps a missing current folder from throwing while the
                    // menu is built.
                    std::error_code error;
                    const std::filesystem::path here = std::filesystem::current_path(error);
                    action->setText(QString::fromStdString(recent.GetDisplayName(i, here)));
                    // The entry may show a shortened name, so the stored path goes into the status
                    // tip.
                    action->setStatusTip(QString::fromStdString(recent[i]));
                    menu->addAction(action);
                }
                continue;
            }
            const QString text = MenuText(item.english, item.chinese);
            // The resource text carries the shortcut after a tab: "Open\tCtrl+O" gives the label
            // "Open" and the shortcut Ctrl+O. Without a tab, any shortcut set earlier is left
            // alone.
            const int tab = text.indexOf('\t');
            QAction* action = m_pRouter->Action(item.id);
            action->setText(tab < 0 ? text : text.left(tab));
            if (tab >= 0)
                action->setShortcut(QKeySequence(text.mid(tab + 1)));
            menu->addAction(action);
        }
    }
    // The actions just placed need their checked and enabled states worked out before the menus
    // are used.
    m_pRouter->UpdateAll();
}

void CMainFrame::OnDocumentsChanged()
{
    const int wanted = theApp.DocTemplate().Documents().empty() ? IDR_MAINFRAME : IDR_DOCUMENT;
    // Opening a second document leaves the choice unchanged and so costs no rebuild.
    if (wanted != m_nMenu) {
        m_nMenu = wanted;
        RebuildMenus();
    }
    OnUpdateFrameTitle(true);
}

void CMainFrame::OnUpdateFrameTitle(bool)
{
    const QString title = QString::fromStdString(LoadString(IDS_APP_TITLE));
    // Qt adds the title of a maximised child after " - ". Such a title is kept, because setting
    // the plain one would drop the child's name.
    if (windowTitle() != title && !windowTitle().startsWith(title + QStringLiteral(" - ")))
        setWindowTitle(title);
}

bool CMainFrame::AddChildFrame(CChildFrame* frame)
{
    // Before OnCreate has made the area there is nowhere to put a child, and the caller learns
    // this from the result.
    if (m_pMdiArea == nullptr)
        return false;
    m_pMdiArea->addSubWindow(frame);
    return true;
}

CChildFrame* CMainFrame::GetActiveFrame() const
{
    if (m_pMdiArea == nullptr)
        return nullptr;
    // Qt reports no active child while a window outside the area, such as a floating panel, has
    // the focus. The current child is taken then, so commands still reach the document.
    auto* frame = qobject_cast<CChildFrame*>(m_pMdiArea->activeSubWindow());
    if (frame == nullptr)
        frame = qobject_cast<CChildFrame*>(m_pMdiArea->currentSubWindow());
    return frame;
}

CView* CMainFrame::GetActiveView() const
{
    CChildFrame* frame = GetActiveFrame();
    return frame != nullptr ? frame->GetActiveView() : nullptr;
}

void CMainFrame::ActiveFrameChanged(QMdiSubWindow* window)
{
    // The window is null when no child is active any more. The router is updated in that case too,
    // so commands that need a document are switched off.
    auto* frame = qobject_cast<CChildFrame*>(window);
    if (frame != nullptr && frame->GetActiveView() != nullptr) {
        CView* view = frame->GetActiveView();
        view->OnActivateView(true, view, nullptr);
    }
    m_pRouter->UpdateAll();
}

void CMainFrame::TileWindows(Qt::Orientation orientation)
{
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    const QRect area = m_pMdiArea->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        // A maximised or minimised child has to leave that state before it can take the size given
        // below. Each size is the difference of two rounded edges, so the tiles leave no gap: an
        // area 100 high with three windows gives heights of 33, 33 and 34.
        w->showNormal();
        // Horizontal tiling stacks the windows one above the other, vertical side by side.
        if (orientation == Qt::Horizontal)
            w->setGeometry(0, area.height() * i / n, area.width(), area.height() * (i + 1) / n - area.height() * i / n);
        else
            w->setGeometry(area.width() * i / n, 0, area.width() * (i + 1) / n - area.width() * i / n, area.height());
    }
}

void CMainFrame::CascadeWindows()
{
    // Each window a title bar lower and further right, all of one size that leaves the last one
    // inside the area (children that only ever opened maximised have no size of their own).
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    const QRect area = m_pMdiArea->viewport()->rect();
    const int step = windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front()) + 4;
    const int n = int(windows.size());
    // With an area 900 wide, a step of 30 and four windows, the width is 810 and the last window,
    // at 90, ends exactly at the edge. With twenty windows the width stops shrinking at two
    // thirds, 600.
    const int width = std::max(area.width() * 2 / 3, area.width() - step * (n - 1));
    const int height = std::max(area.height() * 2 / 3, area.height() - step * (n - 1));
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        w->showNormal();
        const int offset = step * i;
        // The offset is capped once the smallest size is reached, so in the example of twenty
        // windows the later ones all start at 300 and stay inside.
        w->setGeometry(std::min(offset, std::max(0, area.width() - width)),
                       std::min(offset, std::max(0, area.height() - height)), width, height);
        // Raising each in turn leaves the last window on top, matching the direction of the steps.
        w->raise();
    }
}

void CMainFrame::ListWindows(QMenu& menu)
{
    // The open document windows below the window commands, the active one checked.
    for (QAction* action : menu.actions()) {
        // Entries from the last time the menu opened carry this property, which tells them from
        // the fixed commands. Removing an action only detaches it, so it is deleted as well.
        if (action->property(kWindowListItem).toBool()) {
            menu.removeAction(action);
            action->deleteLater();
        }
    }
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    // The separator is marked too, or one more would stay behind each time the menu opens.
    menu.addSeparator()->setProperty(kWindowListItem, true);
    for (qsizetype i = 0; i < windows.size(); ++i) {
        // The guarded pointer becomes null if the window is destroyed while its entry still
        // exists, and the handler tests it before use.
        QPointer<QMdiSubWindow> window = windows[i];
        // The ampersand makes the number the entry's access key; numbering starts at 1.
        QAction* action = menu.addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(window->windowTitle()));
        action->setProperty(kWindowListItem, true);
        action->setCheckable(true);
        action->setChecked(window == m_pMdiArea->activeSubWindow());
        connect(action, &QAction::triggered, this, [this, window] {
            if (window)
                m_pMdiArea->setActiveSubWindow(window);
        });
    }
}

void CMainFrame::ArrangeIcons()
{
    // Minimised children in a row along the bottom of the area.
    const QRect area = m_pMdiArea->viewport()->rect();
    int x = 0;
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList()) {
        // Children that are not minimised keep their place and take no room in the row.
        if (!w->isMinimized())
            continue;
        const QSize size = w->size();
        w->move(x, area.height() - size.height());
        x += size.width();
    }
}

void CMainFrame::OnFileOpen()
{
    FileDialogRequest request;
    request.bOpen = true;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_SHOWHELP;
    request.nTemplate = 139;
    request.filters = {
        {"PCX Files (*.pcx)", "*.pcx"},   {"BMP Files (*.bmp)", "*.bmp"},
        {"TIFF Files (*.tif)", "*.tif"},  {"Group Files (*.group)", "*.group"},
        {"All Type", "*.pcx;*.bmp;*.tif;*.group"},
    };
    request.nFilterIndex = 4;
    // Cancelling ends here, with nothing opened.
    if (!Services().ChooseFile(request))
        return;
    theApp.OpenDocumentFile(request.fileName);
}

void CMainFrame::OnPrintSetup()
{
    RunPrintSetup(theApp.m_nPrinterModel);
}

void CMainFrame::OnSystemSetup()
{
    // The dialog works in megabytes and the cache in its own unit, so the reserve is converted on
    // the way in and back. It is written only on OK; cancelling leaves the cache as it was.
    CSystemSetupDialog dialog(this, LocalSwapFolders(), GetMemoryStatus().totalPhysical);
    dialog.m_values.m_nFreeMem = ReserveToMegabytes(theTileCache.GetReserve());
    if (Services().DoModal(dialog) == IDOK)
        theTileCache.SetReserve(MegabytesToReserve(dialog.m_values.m_nFreeMem));
}

void CMainFrame::OnShowLayers()
{
    m_wndLayers->setVisible(!m_wndLayers->isVisible());
}

void CMainFrame::OnShowNavigator()
{
    m_wndNavigator->setVisible(!m_wndNavigator->isVisible());
}

void CMainFrame::OnShowPalette()
{
    m_wndPaletteBar->setVisible(!m_wndPaletteBar->isVisible());
}

void CMainFrame::OnRepeatDisplay()
{
    CMirelView* view = theApp.m_pCurrentView;
    CMirelDoc* document = theHelper.GetViewDocument();
    CRasterImage* active = theHelper.GetActiveImage();
    if (view == nullptr || document == nullptr || active == nullptr)
        return;
    // The other layers below are set to the active layer's new state, not toggled one by one. If
    // the active layer was off and another on, both end up on.
    active->m_bRepeatOn = !active->m_bRepeatOn;
    // The layers shown with it follow the active layer.
    for (int32_t index : view->m_displayList)
        if (index >= 0 && index < document->m_nLayerCount)
            document->m_layers[size_t(index)]->m_bRepeatOn = active->m_bRepeatOn;
    theHelper.InvalidateView(view);
}

void CMainFrame::OnImageReverse()
{
    CRasterImage* active = theHelper.GetActiveImage();
    if (active == nullptr)
        return;
    InvertImage(active);
    // Without this mark, WriteLayerInPlace would take the layer as unchanged and skip writing the
    // inverted image.
    active->m_bModified = 1;
    if (CMirelDoc* document = theHelper.GetViewDocument())
        document->NotifyPaletteChanged();
    theHelper.InvalidateView(theApp.m_pCurrentView);
}

void CMainFrame::OnCalculator()
{
    Services().StartCalculator();
}

void CMainFrame::SaveBarState()
{
    // The layout is binary data; base64 makes it plain text that fits in one profile value.
    const QByteArray state = saveState().toBase64();
    profile::WriteString(CMirelApp::ProfileFile(), kBarStateSection, kBarStateKey, state.toStdString());
}

bool CMainFrame::LoadBarState()
{
    const std::string text = profile::GetString(CMirelApp::ProfileFile(), kBarStateSection, kBarStateKey, "");
    // Nothing stored, as on a first start, leaves the bars where they were docked.
    if (text.empty())
        return false;
    // Damaged text is rejected as a whole instead of being decoded with its bad characters
    // skipped.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    // restoreState checks the blob's marker and version and refuses anything else.
    return restoreState(*decoded);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The layout is saved before the documents close, while the bars are still as the user left
    // them.
    SaveBarState();
    theApp.CloseAllDocuments();
    event->accept();
}

} // namespace corvale
