/*
 * Keeps the layer rows, the opacity slider and the menu in step with the view being worked in. A
 * view's activation sets m_pView, RefreshLayerList takes m_pDocument from it and rebuilds the
 * rows, and the commands then act on that document, several of them on m_nSelectedRow. A row
 * number is a layer index, so a change to the layer array has to be followed by a rebuild before
 * the row numbers are used again. The selected row and the active layer are separate: saving,
 * deleting and opacity go by the row, duplicating and merging by the active image.
 */
#include "app/panels/LayersDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/AppServices.h"
#include "app/ChildFrame.h"
#include "app/GlobalHelper.h"
#include "app/MirelApp.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/ViewScroll.h"
#include "app/WaitCursor.h"
#include "app/dialogs/MyFileDialog.h"
#include "app/panels/LayerIcons.h"
#include "app/panels/LayerListCtrl.h"
#include "app/panels/LayerListModel.h"
#include "app/printing/PlanePrintJob.h"
#include "engine/ErrorReport.h"
#include "engine/RasterImage.h"
#include "platform/StringTable.h"
#include "resources/app/AppCommands.h"
#include "resources/app/AppMenus.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
// The position in this table is the value stored in the document's m_nBlendMode, so reordering the
// entries changes what a stored mode selects.
constexpr int kBlendModes[] = {ID_BLEND_MIXTURE, ID_BLEND_OVERLAY, ID_BLEND_TRANSPARENT};

QString Text(const char* english, const char* chinese)
{
    return QString::fromUtf8(Localized(english, chinese));
}

// The status text of a command's prompt: the part before its tool tip.
QString PromptText(int id)
{
    const std::string prompt = LoadString(id);
    // A prompt without a line break is used whole, because find then returns npos and substr takes
    // everything.
    return QString::fromStdString(prompt.substr(0, prompt.find('\n'))).trimmed();
}

const unsigned kOpenFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_SHOWHELP;

} // namespace

CLayersDialog::CLayersDialog(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("dlg132"));
    setWindowTitle(Text("Layers", "图层"));
    CreateControls();
    OnInitDialog();
    OnCommand(ID_LAYER_NEW, [this] { OnLayerNew(); });
    OnCommand(ID_LAYER_DUPLICATE, [this] { OnLayerDuplicate(); });
    OnCommand(ID_LAYER_LOAD, [this] { OnLayerLoad(); });
    OnCommand(ID_LAYER_SAVE, [this] { OnLayerSave(); });
    OnCommand(ID_LAYER_SAVE_AS, [this] { OnLayerSaveAs(); });
    OnCommand(ID_MERGE_VISIBLE_LAYERS, [this] { OnMergeVisibleLayers(); });
    for (int mode = 0; mode < int(std::size(kBlendModes)); ++mode)
        OnCommand(kBlendModes[mode], [this, mode] { OnBlendMode(mode); });
    // Registering comes last, when the controls exist, because the notices reach for the list and
    // the slider.
    CMirelDoc::AddObserver(this);
}

CLayersDialog::~CLayersDialog()
{
    CMirelDoc::RemoveObserver(this);
}

void CLayersDialog::CreateControls()
{
    m_listLayers = new CLayerListCtrl(this);
    m_listLayers->setObjectName(QStringLiteral("ctl1013"));
    m_sliderOpacity = new QSlider(Qt::Horizontal, this);
    m_sliderOpacity->setObjectName(QStringLiteral("ctl1010"));
    m_sliderOpacity->setTickPosition(QSlider::NoTicks);
    m_staticOpacity = new QLabel(QStringLiteral("100 "), this);
    m_staticOpacity->setObjectName(QStringLiteral("ctl1014"));
    m_staticOpacity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The width of three digits is reserved up front, so the row does not shift when the number
    // goes from 9 to 100.
    m_staticOpacity->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("100 ")) + 2);
    m_btnLayerMenu = new QToolButton(this);
    m_btnLayerMenu->setObjectName(QStringLiteral("ctl1040"));
    m_btnLayerMenu->setAutoRaise(true);
    m_btnLayerMenu->setIconSize(QSize(11, 13));
    m_btnLayerMenu->setIcon(QIcon(LayerMenuBitmap()));
    m_staticTrash = new QLabel(this);
    m_staticTrash->setObjectName(QStringLiteral("ctl1045"));
    m_staticTrash->setPixmap(TrashBitmap());
    m_staticTrash->setFixedSize(19, 18);

    auto* opacity = new QHBoxLayout;
    opacity->addWidget(new QLabel(Text("Opacity : ", "不透明度 : "), this));
    opacity->addWidget(m_sliderOpacity, 1);
    opacity->addWidget(m_staticOpacity);
    opacity->addWidget(new QLabel(QStringLiteral("%"), this));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnLayerMenu);
    buttons->addStretch(1);
    buttons->addWidget(m_staticTrash);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(m_listLayers, 1);
    layout->addLayout(opacity);
    layout->addLayout(buttons);
    resize(220, 280);

    connect(m_btnLayerMenu, &QToolButton::clicked, this, [this] { RunGuarded([this] { OnLayerMenuButton(); }); });
    // actionTriggered comes from the user's handling of the slider and not from setValue, so
    // showing a layer's opacity does not write it back. A step or page click is finished at once
    // and counts as the end of a scroll; a thumb drag stays open until sliderReleased.
    connect(m_sliderOpacity, &QSlider::actionTriggered, this, [this](int action) {
        RunGuarded([&] { OnHScroll(action == QAbstractSlider::SliderMove ? SB_THUMBTRACK : SB_ENDSCROLL); });
    });
    connect(m_sliderOpacity, &QSlider::sliderReleased, this,
            [this] { RunGuarded([this] { OnHScroll(SB_THUMBPOSITION); }); });
    // Every character typed into the panel goes to the current view.
    installEventFilter(this);
    // findChildren leaves out the panel itself, hence the separate call above, and sees just the
    // children that exist now. A control created after this loop would keep its typed characters
    // to itself.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void CLayersDialog::OnInitDialog()
{
    m_sliderOpacity->setRange(0, 100);
    m_sliderOpacity->setPageStep(10);
    m_sliderOpacity->setValue(100);
    m_sliderOpacity->setEnabled(false);
}

void CLayersDialog::accept() {}

// Gives a fresh list on each call, empty without a document; views of another class are passed
// over.
std::vector<CMirelView*> CLayersDialog::DocumentViews() const
{
    std::vector<CMirelView*> views;
    if (m_pDocument)
        for (CView* view : m_pDocument->Views())
            if (auto* mirel = dynamic_cast<CMirelView*>(view))
                views.push_back(mirel);
    return views;
}

void CLayersDialog::RepaintViewsShowing(int index) const
{
    for (CMirelView* view : DocumentViews())
        if (view->ShowsLayer(index))
            theHelper.InvalidateView(view);
}

void CLayersDialog::ShowOpacity(int percent)
{
    m_staticOpacity->setText(QString::number(percent));
}

void CLayersDialog::ShowSelectedOpacity(int row)
{
    // Without a valid row only the slider is greyed; the number and the thumb keep their last
    // state.
    if (!m_pDocument || row < 0 || row >= m_pDocument->m_nLayerCount) {
        m_sliderOpacity->setEnabled(false);
        return;
    }
    const int opacity = m_pDocument->m_layers[size_t(row)]->m_nOpacity;
    m_sliderOpacity->setEnabled(true);
    // The number is set apart from the slider because setValue does not reach OnHScroll, which
    // otherwise updates it.
    ShowOpacity(opacity);
    m_sliderOpacity->setValue(opacity);
}

void CLayersDialog::RefreshLayerList()
{
    // Clearing a list widget changes its current row. The flag lets the list, through
    // IsRefreshing, tell that from a user's choice, and it drops again before setCurrentRow below,
    // so the restored selection counts as a real one.
    m_bRefreshing = true;
    m_listLayers->clear();
    m_sliderOpacity->setValue(100);
    ShowOpacity(100);
    m_sliderOpacity->setEnabled(false);
    // The document is taken from the view on each rebuild, so setting m_pView and calling this is
    // enough to switch documents.
    m_pDocument = m_pView ? m_pView->GetDocument() : nullptr;
    const int count = m_pDocument ? m_pDocument->m_nLayerCount : 0;
    for (int i = 0; i < count; ++i)
        m_listLayers->addItem(QStringLiteral("T")); // owner-drawn: the text is never shown
    m_bRefreshing = false;
    // m_nSelectedRow survives an empty panel, so it is selected again when a document with enough
    // layers comes back.
    if (count == 0)
        return; // the selection is left as it was
    // A row left over from a longer list is dropped: row 5 becomes -1 when only 4 layers remain.
    if (m_nSelectedRow < 0 || m_nSelectedRow >= count)
        m_nSelectedRow = -1;
    else
        m_listLayers->setCurrentRow(m_nSelectedRow);
}

// Also true without a document, so callers check for one themselves.
bool CLayersDialog::BelowLayerLimit() const
{
    if (m_pDocument && m_pDocument->m_nLayerCount >= kMaxLayers) {
        char text[128];
        std::snprintf(text, sizeof text, LoadString(IDS_EXCEED_LAYERS).c_str(), kMaxLayers);
        AppMessageBox(std::string(text));
        return false;
    }
    return true;
}

void CLayersDialog::DeleteSelectedLayer()
{
    DeleteLayer(m_nSelectedRow);
}

void CLayersDialog::DeleteLayer(int s)
{
    CMirelDoc* doc = m_pDocument;
    // a and s are both indexes from before the deletion, and the steps below rely on that.
    const int a = doc ? doc->m_nActiveLayer : -1;
    if (!doc || !CanDeleteLayer(s, a, doc->m_nLayerCount)) {
        AppMessageBox(IDS_CANNOT_DELETE_ACTIVE);
        return;
    }
    CRasterImage* layer = doc->m_layers[size_t(s)];
    if (layer->m_bModified && AppMessageBox(IDS_ARE_YOU_SURE, MB_YESNO) != IDYES)
        return;
    doc->m_layers.erase(doc->m_layers.begin() + s);
    doc->m_nLayerCount = int(doc->m_layers.size());
    // The print job is told while the pointer is still valid, and the layer is freed only after it
    // has left both the array and the job.
    thePrintJob.ForgetLayers(std::span<CRasterImage* const>(&layer, 1));
    delete layer;
    // The same image stays active.
    if (s < a)
        doc->SetActiveLayer(a - 1, true);
    // All views of the document are renumbered, not just the panel's, since each has its own list.
    // The notice goes out even when the layer was not shown, because the indexes above s have
    // shifted; the repaint is needed only when it was.
    for (CMirelView* view : DocumentViews()) {
        if (RenumberAfterDelete(view->m_displayList, s))
            theHelper.InvalidateView(view);
        CMirelDoc::TellDisplayListChanged(*view);
    }
    m_listLayers->LayerDeleted(s);
    // The selected row keeps its number and so names the layer that moved into the gap. Deleting
    // row 3 of 4 leaves no such layer, and the selection becomes -1.
    if (m_nSelectedRow >= doc->m_nLayerCount)
        m_nSelectedRow = -1;
    doc->m_bGroupChanged = 1;
    // This follows the renumbering because a rebuild of the rows reads the layer count and the
    // selected row, which must already agree.
    doc->NotifyLayersChanged();
    m_listLayers->setFocus(Qt::OtherFocusReason);
}

void CLayersDialog::OnLayerNew()
{
    if (!m_pView || !m_pDocument || m_pDocument->m_nLayerCount == 0 || !BelowLayerLimit())
        return;
    CWaitCursor wait;
    CMirelDoc* doc = m_pDocument;
    // The first layer sets the size and attributes of the new one, which is why a document without
    // layers is turned away above.
    const CRasterImage* pattern = doc->m_layers[0];
    auto image = std::make_unique<CRasterImage>();
    image->CreateBlank(pattern->GetWidth(), pattern->GetHeight(), 8, kWhite);
    CopyImageAttributes(image.get(), pattern);
    // release gives the image to the document, which owns its layers from here on.
    doc->AddLayer(image.release(), true);
    RefreshLayerList();
    doc->m_bGroupChanged = 1;
}

void CLayersDialog::OnLayerDuplicate()
{
    if (!m_pView || !BelowLayerLimit())
        return;
    // The copy is made from the active image, whatever row is selected.
    CRasterImage* active = theHelper.GetActiveImage();
    CMirelDoc* doc = m_pView->GetDocument();
    if (!active || !doc)
        return;
    CWaitCursor wait;
    auto copy = std::make_unique<CRasterImage>(*active, 0);
    doc->AddLayer(copy.release(), true);
    RefreshLayerList();
    doc->m_bGroupChanged = 1;
    theHelper.InvalidateView(m_pView);
}

void CLayersDialog::OnLayerLoad()
{
    FileDialogRequest request;
    request.bOpen = true;
    request.flags = kOpenFlags;
    request.nTemplate = CMyFileDialog::kTemplate;
    request.nFilterIndex = 1;
    request.filters = {{"PCX Files (*.pcx)", "*.pcx"}, {"BMP Files (*.bmp)", "*.bmp"}, {"TIFF Files (*.tif)", "*.tif"}};
    if (!m_pView) {
        // The view pointer clears itself when its view goes, so a document can still be set here;
        // nothing is opened in that state.
        if (m_pDocument)
            return;
        // Without a document the command opens one, groups included.
        request.filters.push_back({"Group Files (*.group)", "*.group"});
        request.filters.push_back({"All Type", "*.pcx;*.bmp;*.tif;*.group"});
        if (Services().ChooseFile(request))
            theApp.OpenDocumentFile(request.fileName);
        return;
    }
    if (!BelowLayerLimit())
        return;
    request.title = LoadString(IDS_LOAD_LAYER);
    request.filters.push_back({"All Type", "*.pcx;*.bmp;*.tif"});
    if (!Services().ChooseFile(request))
        return;
    CWaitCursor wait;
    CMirelDoc* doc = m_pView->GetDocument();
    std::unique_ptr<CRasterImage> image = CMirelDoc::ReadLayerFile(request.fileName);
    // The plain pointer is kept because release empties image, and the layer is still needed after
    // it has been added.
    CRasterImage* layer = image.get();
    doc->AddLayer(image.release(), true);
    layer->m_bModified = 0; // a freshly loaded layer counts as unchanged
    theHelper.InvalidateView(m_pView);
    RefreshLayerList();
    doc->m_bGroupChanged = 1;
}

void CLayersDialog::OnLayerSave()
{
    // A row that no longer matches a layer makes the command do nothing.
    if (m_pDocument && m_nSelectedRow >= 0 && m_nSelectedRow < m_pDocument->m_nLayerCount)
        m_pDocument->SaveLayer(m_pDocument->m_layers[size_t(m_nSelectedRow)]);
}

void CLayersDialog::OnLayerSaveAs()
{
    if (m_pDocument && m_nSelectedRow >= 0 && m_nSelectedRow < m_pDocument->m_nLayerCount) {
        CRasterImage* layer = m_pDocument->m_layers[size_t(m_nSelectedRow)];
        m_pDocument->SaveLayerAs(layer, layer->m_strDirectory);
    }
}

void CLayersDialog::OnMergeVisibleLayers()
{
    CMirelView* view = m_pView;
    CRasterImage* p = view ? theHelper.GetActiveImage(view) : nullptr;
    if (!p)
        return;
    CWaitCursor wait;
    CMirelDoc* doc = view->GetDocument();
    auto merged = std::make_unique<CRasterImage>();
    // The canvas has 24 bits, so layers with different palettes can be drawn into one picture. Its
    // size is that of the active image.
    merged->CreateBlank(p->GetWidth(), p->GetHeight(), 24, kWhite);
    const ViewRect whole{0, 0, p->GetWidth(), p->GetHeight()};
    // A composition that failed has been reported; nothing is added.
    if (view->ComposeLayersInto(whole, whole, *merged) != 0)
        return;
    CopyImageAttributes(merged.get(), p);
    // The copied attributes describe p, whose format can differ from the 24-bit result, so the
    // separation data is validated after the copy.
    CRasterImage::ValidateSeparation(*merged);
    // The layer count is read after the addition, and the new layer is taken to be the last one:
    // with three layers before, the list becomes {3}.
    doc->AddLayer(merged.release(), true);
    // The view shows the merged layer alone; the source layers stay.
    view->m_displayList.assign(1, doc->m_nLayerCount - 1);
    CMirelDoc::TellDisplayListChanged(*view);
    theHelper.InvalidateView(view);
    update();
}

void CLayersDialog::OnBlendMode(int mode)
{
    if (!m_pDocument)
        return;
    // The mode belongs to the document and not to a layer or view, so its views are updated
    // together.
    m_pDocument->m_nBlendMode = mode;
    m_pDocument->SetModifiedFlag(true);
    m_pDocument->UpdateAllViews(nullptr);
}

// The menu is built anew for each opening, so its greyed and checked items match the selection and
// document of that moment. The caller owns the result.
QMenu* CLayersDialog::CreateLayerMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("menu152"));
    const MenuPopupResource& popup = MenuResource(IDR_LAYER_MENU).front();
    for (const MenuItemResource& item : popup.items) {
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(Text(item.english, item.chinese));
        action->setObjectName(QStringLiteral("id%1").arg(item.id));
        action->setStatusTip(PromptText(item.id));
        // The handler captures a copy of the number and so does not depend on the resource entry
        // staying in place.
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
        if ((id == ID_LAYER_SAVE || id == ID_LAYER_SAVE_AS) && m_nSelectedRow == -1)
            action->setEnabled(false);
        // Other items pass through this loop untouched. A blend item is greyed without a document,
        // and otherwise checked when its table position equals the document's mode.
        for (int mode = 0; mode < int(std::size(kBlendModes)); ++mode) {
            if (id != kBlendModes[mode])
                continue;
            action->setEnabled(m_pDocument != nullptr);
            action->setCheckable(m_pDocument != nullptr);
            action->setChecked(m_pDocument && m_pDocument->m_nBlendMode == mode);
        }
    }
    // The prompts go to the main frame's status bar while the menu is open.
    connect(menu, &QMenu::hovered, this, [](QAction* action) { theHelper.SetStatusText(action->statusTip().toStdString()); });
    return menu;
}

void CLayersDialog::OnLayerMenuButton()
{
    // exec returns when the menu has closed, and the menu is freed then. Left to its parent alone,
    // one menu per click would pile up until the panel goes.
    std::unique_ptr<QMenu> menu(CreateLayerMenu(this));
    menu->exec(m_btnLayerMenu->mapToGlobal(QPoint(0, 0)));
}

void CLayersDialog::OnHScroll(int code)
{
    // sliderPosition is read and not value, because actionTriggered is sent before the slider
    // takes over the new value.
    const int p = m_sliderOpacity->sliderPosition();
    ShowOpacity(p);
    if (!m_pDocument || m_nSelectedRow < 0 || m_nSelectedRow >= m_pDocument->m_nLayerCount)
        return;
    // The layer gets the opacity during a drag too, so a repaint for some other reason already
    // draws with it.
    m_pDocument->m_layers[size_t(m_nSelectedRow)]->m_nOpacity = p;
    // While the thumb is dragged only the number follows; the picture follows its release.
    if (code == SB_THUMBTRACK)
        return;
    RepaintViewsShowing(m_nSelectedRow);
    m_pDocument->m_bGroupChanged = 1;
}

// False sends the key on to the character handling in eventFilter, so R without a selected row is
// typed into the current view.
bool CLayersDialog::OnListKeyDown(int key)
{
    if (!m_pDocument || m_nSelectedRow < 0 || m_nSelectedRow >= m_pDocument->m_nLayerCount)
        return false;
    if (key == Qt::Key_Delete) {
        // The key counts as taken even when the deletion is refused or the user says no.
        DeleteSelectedLayer();
        m_listLayers->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (key == Qt::Key_R) {
        // The selected layer's own repeat display; the active layer and the colours stay.
        CRasterImage* layer = m_pDocument->m_layers[size_t(m_nSelectedRow)];
        layer->m_bRepeatOn = !layer->m_bRepeatOn;
        for (CMirelView* view : DocumentViews()) {
            // Scroll bars are brought up to date only when the active layer was switched, but a
            // repaint is due wherever the layer is shown.
            if (m_nSelectedRow == m_pDocument->m_nActiveLayer)
                view->UpdateScrollBars();
            if (view->ShowsLayer(m_nSelectedRow))
                theHelper.InvalidateView(view);
        }
        if (m_pView)
            if (CChildFrame* frame = m_pView->GetParentFrame())
                frame->OnUpdateFrameTitle(true);
        m_listLayers->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

bool CLayersDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    bool taken = false;
    RunGuarded([&] {
        // The list's own keys come first; otherwise R would be passed to the view as an ordinary
        // character.
        if (watched == m_listLayers && OnListKeyDown(key->key())) {
            taken = true;
            return;
        }
        // Keys without a printable character, such as the arrows, keep their usual meaning in the
        // panel. This return leaves only the lambda, with taken still false.
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint())
            return;
        // A character: zoom keys are the view's commands, the rest its own keys.
        taken = true;
        // The character is swallowed even when there is no current view, so it does not start the
        // list widget's search by typing.
        CMirelView* view = theApp.m_pCurrentView;
        if (!view)
            return;
        if (text == QStringLiteral("+"))
            view->ExecuteCommand(ID_ZOOM_IN);
        else if (text == QStringLiteral("-"))
            view->ExecuteCommand(ID_ZOOM_OUT);
        else {
            // sendEvent finishes before it returns, so an event on the stack is enough. The view
            // is not a child of the panel, so the copy does not come back through this filter.
            QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), text, key->isAutoRepeat(), ushort(key->count()));
            QApplication::sendEvent(view, &copy);
        }
    });
    return taken || QDialog::eventFilter(watched, event);
}

void CLayersDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shown with no view to follow yet: the current view's document.
    if (!m_pView && theApp.m_pCurrentView) {
        m_pView = theApp.m_pCurrentView;
        RefreshLayerList();
    }
}

void CLayersDialog::OnLayersChanged(CMirelDoc& document)
{
    if (&document == m_pDocument)
        RefreshLayerList();
}

void CLayersDialog::RedrawRows(const CMirelDoc& document) const
{
    // Repainting is enough here because the rows stay the same; a rebuild would clear and reselect
    // them.
    if (&document == m_pDocument)
        m_listLayers->viewport()->update();
}

void CLayersDialog::OnActiveLayerChanged(CMirelDoc& document)
{
    RedrawRows(document);
}

void CLayersDialog::OnPaletteChanged(CMirelDoc& document)
{
    // An ink colour may have changed with the palette: the swatches follow.
    RedrawRows(document);
}

void CLayersDialog::OnViewActivation(CMirelView& view, bool activate)
{
    if (activate && m_pView != &view) {
        m_pView = &view;
        // The two notices may come in either order. If view B is activated before A is
        // deactivated, m_pView is already B and A's notice is ignored; in the other order the
        // panel is empty for a moment.
        RefreshLayerList();
    } else if (!activate && m_pView == &view) {
        m_pView = nullptr;
        RefreshLayerList();
    }
}

void CLayersDialog::OnDisplayListChanged(CMirelView& view)
{
    // Two views of one document can show different layers, and the marks follow just the panel's
    // view.
    if (m_pView == &view)
        m_listLayers->viewport()->update();
}

void CLayersDialog::OnDocumentClosing(CMirelDoc& document)
{
    if (&document != m_pDocument && !(m_pView && m_pView->GetDocument() == &document))
        return;
    // The view pointer has to be cleared before the rebuild, which would otherwise fetch the
    // closing document from it again.
    m_pView = nullptr;
    m_pDocument = nullptr;
    RefreshLayerList();
}

} // namespace corvale
