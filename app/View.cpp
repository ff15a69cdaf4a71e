/*
 * Ties a view to its document and its frame: the constructor registers with the document, gaining
 * focus asks the frame to make this view the active one, and the destructor reports to the frame
 * before it leaves the document.
 */
#include "app/View.h"

#include <QFocusEvent>

#include "app/ChildFrame.h"
#include "app/Document.h"

namespace corvale {

CView::CView(CDocument* document, QWidget* parent) : QAbstractScrollArea(parent), m_pDocument(document)
{
    setFocusPolicy(Qt::StrongFocus);
    if (m_pDocument != nullptr)
        m_pDocument->AddView(this);
}

CView::~CView()
{
    if (CChildFrame* frame = GetParentFrame())
        frame->ViewDestroyed(this);
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
}

CChildFrame* CView::GetParentFrame() const
{
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* frame = qobject_cast<CChildFrame*>(w))
            return frame;
    return nullptr;
}

void CView::OnInitialUpdate()
{
    OnUpdate(nullptr);
}

void CView::OnUpdate(CView*)
{
    viewport()->update();
}

void CView::OnActivateView(bool, CView*, CView*) {}

void CView::DetachDocument()
{
    if (m_pDocument != nullptr)
        m_pDocument->RemoveView(this);
    // With the pointer cleared, the destructor does not call RemoveView a second time.
    m_pDocument = nullptr;
}

void CView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (CChildFrame* frame = GetParentFrame())
        frame->SetActiveView(this);
}

} // namespace corvale
