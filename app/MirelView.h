// The view of a document's layers.
#pragma once

#include "app/View.h"

namespace corvale {

class CMirelDoc;

class CMirelView : public CView {
    Q_OBJECT
public:
    CMirelView(CDocument* document, QWidget* parent);
    ~CMirelView() override;

    CMirelDoc* GetDocument() const;

    // n >= 1: one image pixel as n x n screen pixels; -n: n x n image pixels as one.
    int m_nZoom = 1;
};

} // namespace corvale
