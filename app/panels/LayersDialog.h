// The modeless Layers panel: the layers of the active view's document as rows,
// the opacity of the selected layer, the trash, and the "Layer" menu (new,
// duplicate, load, save, merge visible layers, the document's blend mode).
// The document owns the layers; the panel follows the active view and hears of
// every change of its document through the document's observers.
#pragma once

#include <QDialog>
#include <QPointer>
#include <vector>

#include "app/CommandRouter.h"
#include "app/DocumentObserver.h"

class QLabel;
class QMenu;
class QSlider;
class QToolButton;

namespace corvale {

class CLayerListCtrl;
class CMirelDoc;
class CMirelView;

class CLayersDialog : public QDialog, public IDocumentObserver, public CCommandTarget {
    Q_OBJECT
public:
    static constexpr int kTemplate = 132;

    explicit CLayersDialog(QWidget* parent);
    ~CLayersDialog() override;

    // Rebuilds the rows from the document of m_pView and selects m_nSelectedRow again.
    void RefreshLayerList();
    // Deletes the layer of m_nSelectedRow (Delete key).
    void DeleteSelectedLayer();
    // Deletes layer s, refusing the active and the last layer and asking for a changed one.
    void DeleteLayer(int s);

    void OnLayerNew();
    void OnLayerDuplicate();
    void OnLayerLoad();
    void OnLayerSave();
    void OnLayerSaveAs();
    void OnMergeVisibleLayers();
    void OnBlendMode(int mode);
    // Opens the "Layer" menu at the button.
    void OnLayerMenuButton();
    // The menu as the button opens it, with its greyed and checked items.
    QMenu* CreateLayerMenu(QWidget* parent);
    // The slider moved; code is a scroll code (ScrollCode): only a finished move repaints.
    void OnHScroll(int code);
    // Delete and R on a selected row; true when the key was taken.
    bool OnListKeyDown(int key);

    // The opacity number and slider of the selected layer; disabled without one.
    void ShowSelectedOpacity(int row);
    bool IsRefreshing() const { return m_bRefreshing; }

    // The views of the panel's document.
    std::vector<CMirelView*> DocumentViews() const;
    void RepaintViewsShowing(int index) const;

    // IDocumentObserver
    void OnLayersChanged(CMirelDoc& document) override;
    void OnActiveLayerChanged(CMirelDoc& document) override;
    void OnPaletteChanged(CMirelDoc& document) override;
    void OnViewActivation(CMirelView& view, bool activate) override;
    void OnDisplayListChanged(CMirelView& view) override;
    void OnDocumentClosing(CMirelDoc& document) override;

    QPointer<CMirelView> m_pView; // cleared when the view goes
    CMirelDoc* m_pDocument = nullptr;
    int m_nSelectedRow = -1;
    QToolButton* m_btnLayerMenu = nullptr;
    CLayerListCtrl* m_listLayers = nullptr;
    QSlider* m_sliderOpacity = nullptr;
    QLabel* m_staticOpacity = nullptr; // control 1014
    QLabel* m_staticTrash = nullptr;   // control 1045

public slots:
    void accept() override; // Enter never closes the panel

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();
    void CreateControls();
    // False, with the message, when the document already has the most layers.
    bool BelowLayerLimit() const;
    void ShowOpacity(int percent);
    // The marks and swatches of the panel's document drawn again.
    void RedrawRows(const CMirelDoc& document) const;

    bool m_bRefreshing = false;
};

} // namespace corvale
