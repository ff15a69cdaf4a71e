#include "app/MirelView.h"

#include "app/MirelApp.h"
#include "app/MirelDoc.h"

namespace corvale {

CMirelView::CMirelView(CDocument* document, QWidget* parent) : CView(document, parent) {}

CMirelView::~CMirelView()
{
    if (theApp.m_pCurrentView == this)
        theApp.m_pCurrentView = nullptr;
}

CMirelDoc* CMirelView::GetDocument() const
{
    return static_cast<CMirelDoc*>(CView::GetDocument());
}

} // namespace corvale
