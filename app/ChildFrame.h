// The MDI child window of a document: maximised in the main frame, holding a
// dynamic splitter of up to 2 x 2 views; its title tells the document's name
// and the state of its active layer.
#pragma once

#include <QMdiSubWindow>
#include <QPointer>
#include <string>

#include "app/CommandRouter.h"
#include "app/View.h"

namespace corvale {

class CDocument;
class CDynamicSplitter;
class CView;

// What the title shows of the active layer and view.
struct ChildTitleLayer {
    int width = 0;
    int height = 0;
    int bits = 8;
    int zoom = 1;
    int repeatMode = 0;
    bool repeatOn = false;
    int shiftNum = 1;
    int shiftDen = 1;
    int dpi = 300;
};
// The text after the document's title and window number: ": (w x h : KB ) ...".
std::string FormatChildTitleLayer(const ChildTitleLayer& layer);

class CChildFrame : public QMdiSubWindow, public CCommandTarget {
    Q_OBJECT
public:
    explicit CChildFrame(CDocument* document);
    ~CChildFrame() override;

    // The splitter and its first view; false when they could not be made.
    bool OnCreateClient();
    // The window's title from the document and its active layer, set only when it changed.
    void OnUpdateFrameTitle(bool addToTitle);
    // After the document is complete: every view's first update, frame shown maximised.
    void InitialUpdateFrame();
    // Removes the frame and its views now.
    void DestroyFrame();

    CDocument* GetActiveDocument() const { return m_pDocument; }
    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view);
    CDynamicSplitter* Splitter() const { return m_wndSplitter; }
    // Called by a view that goes.
    void ViewDestroyed(CView* view);

    int m_nWindow = 0; // window number among the frames of one document, 0 when alone

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CDocument* m_pDocument;
    CDynamicSplitter* m_wndSplitter = nullptr;
    QPointer<CView> m_pActiveView;
    bool m_bDestroying = false;
};

} // namespace corvale
