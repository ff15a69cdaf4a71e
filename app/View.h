// The framework's view: a scrolling window on a document, inside a pane of a
// child frame's splitter. CMirelView derives from it.
#pragma once

#include <QAbstractScrollArea>

#include "app/CommandRouter.h"

namespace corvale {

class CChildFrame;
class CDocument;

class CView : public QAbstractScrollArea, public CCommandTarget {
    Q_OBJECT
public:
    CView(CDocument* document, QWidget* parent);
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CChildFrame* GetParentFrame() const;

    // After the frame and the document are complete: first layout and picture.
    virtual void OnInitialUpdate();
    // The document changed; the base repaints.
    virtual void OnUpdate(CView* sender);
    // This view became (activate) or stopped being the frame's active view.
    virtual void OnActivateView(bool activate, CView* activated, CView* deactivated);
    // The frame is going: the document no longer lists this view.
    void DetachDocument();

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    CDocument* m_pDocument;
};

} // namespace corvale
