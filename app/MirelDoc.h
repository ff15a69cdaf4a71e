// The document: a stack of layer images, index 0 first, with one active layer, the blend setting
// the views compose with, and the folder and name new layers and the group file are named after.
// The document owns its layers. It never asks whether to save: unsaved changes go with it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/Document.h"
#include "app/GroupFile.h"

namespace corvale {

class CMirelView;
class CRasterImage;
class IDocumentObserver;

class CMirelDoc : public CDocument {
public:
    CMirelDoc();
    ~CMirelDoc() override;

    // Layer 0 is the pending image, or a new blank image of the application's new-image settings.
    bool OnNewDocument() override;
    bool SaveModified() override { return true; }

    // Appends an image the document then owns; one without folder or name is named after the
    // document ("<name>L<n>", the first n whose .pcx does not exist in the document's folder).
    void AddLayer(CRasterImage* image, bool makeActive);
    // Chooses the active layer (layer 0 for an index out of range; nothing without layers) and,
    // with notify, tells the palette grid, the Navigator and the current view. Answers the old index.
    int SetActiveLayer(int index, bool notify = true);
    int GetActiveLayer() const { return m_nActiveLayer; }
    // Not while the print job reads the layers.
    bool CanCloseFrame(CChildFrame* frame) override;
    // The active layer's image, or null.
    CRasterImage* GetActiveImage() const;

    // The active layer's palette changed (or the active layer itself): the palette grid re-matches.
    void NotifyPaletteChanged();
    // Layers were added, removed or reordered: the Layers panel rebuilds its rows.
    void NotifyLayersChanged();

    // --- opening and saving ----------------------------------------------------------------------
    // A layer file becomes the only layer; a group file gives one layer per file it names.
    bool OnOpenDocument(const std::string& path) override;
    // A layer image read from a file, its folder, name and type those of the file; throws.
    static std::unique_ptr<CRasterImage> ReadLayerFile(const std::string& path);
    // Loads a layer file and appends it: its index, or -1 (the failure reported).
    int LoadLayerFile(const std::string& path);
    // The save operations answer SAVE_DONE, SAVE_FAILED or SAVE_CANCELLED (app/LayerSave.h).
    // In place for a tiled layer with a file, else through Save Layer As.
    int SaveLayer(CRasterImage* layer);
    // Save Layer As, opening in initialFolder (empty: where the last image dialog was left).
    int SaveLayerAs(CRasterImage* layer, const std::string& initialFolder);
    int SaveLayerInPlace(CRasterImage* layer);
    int SaveLayerToPath(CRasterImage* layer, const std::string& path);
    // Rewrites the group file beside the document's layers (Save Group As without a name).
    int WriteGroupFile();
    int SaveGroupAs();

    void OnFileSave();
    void OnFileSaveAs();
    // Ctrl+S: the current view's active layer, written even when unchanged.
    void OnSaveActiveLayer();
    void OnFileClose();

    // The windows that show documents' layers register here for as long as they live.
    static void AddObserver(IDocumentObserver* observer);
    static void RemoveObserver(IDocumentObserver* observer);
    // Tells the observers that a view was activated or deactivated.
    static void TellViewActivation(CMirelView& view, bool activate);
    // Tells the observers that the view's display list changed.
    static void TellDisplayListChanged(CMirelView& view);

    int m_nActiveLayer = -1;
    std::vector<CRasterImage*> m_layers; // owned
    int m_nLayerCount = 0;               // the bound of every loop over the layers
    int m_nNameCounter = 0;              // the last number of an automatic layer name
    std::string m_strFolder;             // with its trailing separator; empty for none
    std::string m_strName;               // without extension; empty for none
    int m_bFromGroup = 0;
    int m_nBlendMode = 0;                // BlendSetting: 0 Mixture, 1 Overlay, 2 Transparent
    int m_bGroupChanged = 0;             // the layer list differs from the group file
    std::string m_strGroupExtension = kGroupExtension; // as the group file spells it (A.GROUP stays)

private:
    template <class Event> static void Tell(Event event);
    CMirelView* FirstView() const;
    // A layer file whose save failed or was cancelled keeps the name it had, and a layer that
    // never had a file is "UNKNOWN": a group file never names a file that does not exist.
    std::vector<GroupLayerEntry> GroupEntries() const;
};

} // namespace corvale
