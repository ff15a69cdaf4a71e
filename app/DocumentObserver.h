// What the windows that show a document's layers hear of it: the palette grid, the Layers panel,
// the Navigator and the print job register themselves and are told, so that none of them keeps a
// pointer to a layer that is gone.
#pragma once

namespace corvale {

class CMirelDoc;
class CMirelView;

class IDocumentObserver {
public:
    virtual ~IDocumentObserver() = default;

    // The active layer or its palette changed: the palette grid re-matches the drawing colours and
    // repaints (the private message 0x469 of the original program).
    virtual void OnPaletteChanged(CMirelDoc&) {}
    // Another layer became active: the Navigator fits itself to it.
    virtual void OnActiveLayerChanged(CMirelDoc&) {}
    // Layers were added, removed or reordered: the Layers panel rebuilds its rows.
    virtual void OnLayersChanged(CMirelDoc&) {}
    // A view became the active one, or stopped being it: the Layers panel follows the active view.
    virtual void OnViewActivation(CMirelView&, bool /*activate*/) {}
    // The layers a view shows changed: the Layers panel redraws its marks.
    virtual void OnDisplayListChanged(CMirelView&) {}
    // The document is being destroyed with its layers: drop every pointer to either.
    virtual void OnDocumentClosing(CMirelDoc&) {}
};

} // namespace corvale
