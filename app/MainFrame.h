// The program's MDI main window: menus, the main and palette tool bars, the
// status bar with its clock, the hidden Layers and Navigator panels, the child
// frames of the documents, and the frame-level commands.
#pragma once

#include <QMainWindow>
#include <string>
#include <vector>

#include "app/CommandRouter.h"

class QDialog;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace corvale {

class CChildFrame;
class CStatusBar;
class CView;

// The clock pane's text: "%I:%M  " and "AM " before noon, else "PM ".
std::string FormatClockText(int hour, int minute);

// Profile section and key of the bars' layout (a Qt state blob, base64).
inline constexpr const char* kBarStateSection = "CorvaleBarState";
inline constexpr const char* kBarStateKey = "State";

class CMainFrame : public QMainWindow, public CCommandTarget {
    Q_OBJECT
public:
    CMainFrame();
    ~CMainFrame() override;

    // The frame's creation steps; false when a bar, panel or the screen buffer failed.
    bool OnCreate();

    QMdiArea* MdiArea() const { return m_pMdiArea; }
    CCommandRouter& Router() { return *m_pRouter; }
    CStatusBar* StatusBar() const { return m_wndStatus; }
    QToolBar* MainToolBar() const { return m_wndToolBar; }
    QToolBar* PaletteBar() const { return m_wndPaletteBar; }
    QDialog* LayersPanel() const { return m_wndLayers; }
    QDialog* NavigatorPanel() const { return m_wndNavigator; }
    // The menu bar's resource now: 128 without documents, 129 with.
    int CurrentMenu() const { return m_nMenu; }

    bool AddChildFrame(CChildFrame* frame);
    CChildFrame* GetActiveFrame() const;
    CView* GetActiveView() const;
    // Swaps the menus when the first document opened or the last closed.
    void OnDocumentsChanged();
    // Rebuilds the menus (language, recent files).
    void RebuildMenus();
    void OnUpdateFrameTitle(bool addToTitle);

    void SaveBarState();
    // Restores the stored layout; a missing or damaged one leaves the bars as they are.
    bool LoadBarState();

    int m_nClockPane = -1;
    int m_nCoordPane = -1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreatePanels();
    bool CreatePaletteBar();
    bool CreateMainToolBar();
    void CreateStatusBar();
    void AddClockPane(const std::vector<int>& indicators);
    bool AllocDisplayBuffer();
    void AddAccelerators();
    void RegisterCommands();
    void UpdatePanes();
    std::vector<CCommandTarget*> CommandChain() const;
    void ActiveFrameChanged(QMdiSubWindow* window);

    void OnFileOpen();
    void OnPrintSetup();
    // System Setup; Ok applies the memory reserve at once.
    void OnSystemSetup();
    void OnShowLayers();
    void OnShowNavigator();
    void OnShowPalette();
    void OnRepeatDisplay();
    void OnImageReverse();
    void OnCalculator();
    void OnUpdateTime(CCmdUI& ui);
    void TileWindows(Qt::Orientation orientation);
    void CascadeWindows();
    void ListWindows(QMenu& menu);
    static constexpr const char* kWindowListItem = "windowListItem";
    void ArrangeIcons();

    CStatusBar* m_wndStatus = nullptr;
    QDialog* m_wndLayers = nullptr;
    QDialog* m_wndNavigator = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    QToolBar* m_wndPaletteBar = nullptr;
    QMdiArea* m_pMdiArea = nullptr;
    CCommandRouter* m_pRouter = nullptr;
    int m_nMenu = 0;
};

} // namespace corvale
