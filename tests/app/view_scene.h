// The scene a real view is showing, for the reference model of view_reference.h.
#pragma once

#include <QScrollBar>

#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "view_reference.h"

namespace corvale::test {

// Gathers what a view shows from its document, its own members, its scroll bars and its viewport
// into one plain scene; the view must already have a document.
inline view_reference::Scene SceneOfView(CMirelView& view)
{
    CMirelDoc& doc = *view.GetDocument();
    view_reference::Scene s;
    s.layers = doc.m_layers;
    // Filled by iterators, so the two lists need not share a container type.
    s.displayList.assign(view.m_displayList.begin(), view.m_displayList.end());
    s.active = doc.m_nActiveLayer;
    s.blend = doc.m_nBlendMode;
    s.zoom = view.m_nZoom;
    s.posX = view.horizontalScrollBar()->value();
    s.posY = view.verticalScrollBar()->value();
    s.wrapX = view.m_nWrapX;
    s.wrapY = view.m_nWrapY;
    s.clientWidth = view.viewport()->width();
    s.clientHeight = view.viewport()->height();
    return s;
}

} // namespace corvale::test
