/*
 * Builds, loads, names and saves the stack of layers behind a document, and passes changes on to
 * the registered observers and the current view. A layer enters by being pushed on m_layers, after
 * which m_nLayerCount is brought up to date before its index is used, because range checks and
 * loops go by the count and not by the vector. Creation and loading run inside RunGuarded, so a
 * failure ends as a return value with ownership settled. File Save writes the layers first and the
 * group file last, since the group file lists the layer files found on disk at that moment.
 */
#include "app/MirelDoc.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>

#include "app/AppServices.h"
#include "app/DocumentObserver.h"
#include "app/GlobalHelper.h"
#include "app/LayerPath.h"
#include "app/NameCompare.h"
#include "app/LayerSave.h"
#include "app/WaitCursor.h"
#include "app/dialogs/MyFileDialog.h"
#include "app/MirelApp.h"
#include "app/MirelView.h"
#include "app/panels/PaletteGridModel.h"
#include "app/printing/PlanePrintJob.h"
#include "engine/ErrorReport.h"
#include "engine/RasterImage.h"
#include "engine/formats/ImageFile.h"
#include "platform/File.h"
#include "platform/StringTable.h"
#include "resources/app/AppCommands.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kBlankSeparationKind = 2;
// Entries 0 to 122 take the palette bar's named colours; 123 to 127 keep the new image's greys.
constexpr int kNewImageNamedColours = 123;

// Display colours of the one-bit layers of a group of more than three entries, by layer index
// (COLORREF): the cyan, magenta, yellow and black planes the print job sends, then four more.
constexpr COLORREF kGroupInkColours[] = {0xFFFF00, 0xFF00FF, 0x00FFFF, 0x7F7F7F,
                                         0x0080FF, 0xFF0000, 0xFFFFAA, 0xFF7FFF};
constexpr int kGroupColoursFrom = 4; // entries in the group

constexpr const char* kWriteGroupFileFailed = "Write Group File Failed";

// Two paths of one file: the same text, or the same device and inode (never a comparison of
// letters without regard to case, which names two files here).
bool SameLayerFile(const std::string& a, const std::string& b)
{
    // Equal text answers without asking the file system, so it also holds for a path whose file
    // does not exist yet.
    return a == b || SameFile(a, b);
}

// One list for all documents. As a static inside the function it is built on first use, so an
// observer can register before this source's other statics are ready.
std::vector<IDocumentObserver*>& Observers()
{
    static std::vector<IDocumentObserver*> observers;
    return observers;
}

// An error while asking counts as "not there" instead of throwing, so the numbering loop in
// AddLayer also ends when the folder cannot be read.
bool FileExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

// COLORREF keeps red in its low byte while RGBQUAD stores blue first, hence the reversed shifts:
// 0xFFFF00 gives blue 255, green 255, red 0, which is cyan.
void SetEntry(RGBQUAD& entry, COLORREF colour)
{
    entry = RGBQUAD{uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 0};
}

// A new blank layer's palette: black on white for one bit; for eight bits the palette bar's named
// colours, the new image's own grey ramp from 123 to 127, the palette bar's greys and white.
void SetNewPalette(CRasterImage& image)
{
    // Entry 0 is white, so a cleared bit shows as paper and a set bit as ink. Depths other than 1
    // and 8 leave the palette as it is.
    if (image.GetBitsPerPixel() == 1) {
        SetEntry(image.m_pPalette[0], kWhite);
        SetEntry(image.m_pPalette[1], 0);
    } else if (image.GetBitsPerPixel() == 8) {
        const PaletteColours table = DefaultPaletteColours();
        for (int i = 0; i < kNewImageNamedColours; ++i)
            SetEntry(image.m_pPalette[i], table[size_t(i)]);
        for (int i = 128; i < 256; ++i)
            SetEntry(image.m_pPalette[i], table[size_t(i)]);
        image.m_nSeparationKind = kBlankSeparationKind;
        image.m_nSeparatedCount = 1;
        image.m_separations[0] = SeparationRange{0, 255};
    }
}

} // namespace

CMirelDoc::CMirelDoc()
{
    OnCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
    OnCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    OnCommand(ID_SAVE_ACTIVE_LAYER, [this] { OnSaveActiveLayer(); });
    OnCommand(ID_FILE_CLOSE, [this] { OnFileClose(); });
}

// The print job is asked first: closing would delete layers it still reads through plain pointers.
// OnFileClose comes through here too, with a null frame.
bool CMirelDoc::CanCloseFrame(CChildFrame* frame)
{
    return !thePrintJob.IsPrinting(this) && CDocument::CanCloseFrame(frame);
}

// The vector holds plain owning pointers, so the layers are deleted by hand here. Observers are
// told while layers, names and indices are still intact and may be read.
CMirelDoc::~CMirelDoc()
{
    // The panels and the print job let go of this document's layers before they are deleted.
    Tell([this](IDocumentObserver& o) { o.OnDocumentClosing(*this); });
    thePrintJob.ForgetLayers(m_layers);
    for (CRasterImage* layer : m_layers)
        delete layer;
    // Leaves the state of a document without layers, for which GetActiveImage answers null.
    m_layers.clear();
    m_nLayerCount = 0;
    m_nActiveLayer = -1;
}

// Walks a copy of the list but checks each pointer against the live one before the call. With
// observers A, B and C, if A's handler removes B, then B is skipped, as its object may already be
// gone, and C is still told. An observer added meanwhile is first told at the next event.
template <class Event> void CMirelDoc::Tell(Event event)
{
    // A copy: an observer may come or go while it is told.
    const std::vector<IDocumentObserver*> observers = Observers();
    for (IDocumentObserver* observer : observers)
        if (std::find(Observers().begin(), Observers().end(), observer) != Observers().end())
            event(*observer);
}

// Null and repeated registrations are ignored, so an observer hears each event once.
void CMirelDoc::AddObserver(IDocumentObserver* observer)
{
    if (observer && std::find(Observers().begin(), Observers().end(), observer) == Observers().end())
        Observers().push_back(observer);
}

// The list does not own its entries: an observer must be removed before it is destroyed. Removing
// one that is not registered does nothing.
void CMirelDoc::RemoveObserver(IDocumentObserver* observer)
{
    std::erase(Observers(), observer);
}

void CMirelDoc::TellViewActivation(CMirelView& view, bool activate)
{
    Tell([&](IDocumentObserver& o) { o.OnViewActivation(view, activate); });
}

void CMirelDoc::TellDisplayListChanged(CMirelView& view)
{
    Tell([&](IDocumentObserver& o) { o.OnDisplayListChanged(view); });
}

// The initial index -1 and an index past the count both answer null, so callers need just the null
// test.
CRasterImage* CMirelDoc::GetActiveImage() const
{
    if (m_nActiveLayer < 0 || m_nActiveLayer >= m_nLayerCount)
        return nullptr;
    return m_layers[size_t(m_nActiveLayer)];
}

void CMirelDoc::NotifyPaletteChanged()
{
    Tell([this](IDocumentObserver& o) { o.OnPaletteChanged(*this); });
}

void CMirelDoc::NotifyLayersChanged()
{
    Tell([this](IDocumentObserver& o) { o.OnLayersChanged(*this); });
}

// The image must not be null, as it is read at once. From the push on it belongs to the document,
// whose destructor deletes it.
void CMirelDoc::AddLayer(CRasterImage* image, bool makeActive)
{
    // Lacking either folder or name is enough for a new name. With the document "Rose" in "/art/",
    // the counter at 0 and RoseL1.pcx on disk, the loop passes 1 and the layer becomes "RoseL2".
    // The counter is never set back, so layers not yet saved keep their names to themselves.
    if (image->m_strDirectory.empty() || image->m_strName.empty()) {
        if (!m_strFolder.empty()) {
            image->m_strDirectory = m_strFolder;
            do
                ++m_nNameCounter;
            while (FileExists(m_strFolder + m_strName + "L" + std::to_string(m_nNameCounter) + ".pcx"));
        } else {
            // Without a folder there is no disk to check, and the counter alone keeps the names
            // apart.
            ++m_nNameCounter;
        }
        image->m_strName = m_strName + "L" + std::to_string(m_nNameCounter);
    }
    m_layers.push_back(image);
    // Must come before SetActiveLayer, which would otherwise find the new index out of range and
    // choose layer 0.
    m_nLayerCount = static_cast<int>(m_layers.size());
    const int index = m_nLayerCount - 1;
    if (makeActive)
        SetActiveLayer(index, true);
    // Both flags are set before the observers are told, so a panel that reads them while
    // rebuilding finds the final state.
    image->m_bModified = 1;
    m_bGroupChanged = 1;
    NotifyLayersChanged();
    // The new layer shows in the view the user works in, when that view shows this document; other
    // views show it once the user makes it visible there.
    CMirelView* view = theApp.m_pCurrentView;
    if (makeActive && view && view->GetDocument() == this)
        view->ShowLayerFirst(index);
}

// There is deliberate work even when the index stays the same: CMirelView::OnActivateView passes
// the current index to have the notices repeated for a newly activated view. With three layers,
// both 7 and -1 choose layer 0; with none, the old index stays and nobody is told.
int CMirelDoc::SetActiveLayer(int index, bool notify)
{
    const int old = m_nActiveLayer;
    if (index < 0 || index >= m_nLayerCount) {
        if (m_nLayerCount == 0)
            return old;
        index = 0;
    }
    m_nActiveLayer = index;
    if (!notify)
        return old;
    NotifyPaletteChanged();
    Tell([this](IDocumentObserver& o) { o.OnActiveLayerChanged(*this); });
    // The scroll range follows the active layer's size, so the bars are brought up to date before
    // the repaint. This is the view the user works in, which may show another document.
    if (CMirelView* view = theApp.m_pCurrentView) {
        view->UpdateScrollBars();
        view->viewport()->update();
    }
    return old;
}

bool CMirelDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    // Owns a new blank image until the document has adopted it. A pending image stays with
    // theApp.m_pPendingImage until then, so a failure neither deletes nor loses it.
    std::unique_ptr<CRasterImage> created;
    CRasterImage* image = theApp.m_pPendingImage;
    const bool done = RunGuarded([&] {
        if (!image) {
            created = std::make_unique<CRasterImage>();
            created->CreateBlank(theApp.m_nNewWidth, theApp.m_nNewHeight, uint16_t(theApp.m_nNewBits), kWhite);
            created->m_nResolution = theApp.m_nNewDpi;
            SetNewPalette(*created);
            image = created.get();
        }
        image->m_strName = GetTitle();
        m_strName = GetTitle();
        m_layers.push_back(image);
        m_nLayerCount = 1;
        image->UpdateBitmapInfoHeader(&image->m_pBitmapInfo->bmiHeader);
    });
    if (!done) {
        // The pointer must leave the list here: created deletes a blank image on return, and the
        // document's destructor would delete it a second time.
        if (!m_layers.empty() && m_layers.back() == image)
            m_layers.pop_back();
        m_nLayerCount = static_cast<int>(m_layers.size());
        return false;
    }
    // Adopted once: no image may belong to two documents.
    if (image == theApp.m_pPendingImage)
        theApp.m_pPendingImage = nullptr;
    // Ownership is settled before SetActiveLayer runs observer code.
    created.release();
    SetActiveLayer(0, true);
    for (CView* view : Views())
        if (auto* mirel = dynamic_cast<CMirelView*>(view)) {
            mirel->ShowLayerFirst(0);
            break;
        }
    theApp.m_pNewDocument = this;
    return true;
}

CMirelView* CMirelDoc::FirstView() const
{
    for (CView* view : Views())
        if (auto* mirel = dynamic_cast<CMirelView*>(view))
            return mirel;
    return nullptr;
}

bool CMirelDoc::OnOpenDocument(const std::string& path)
{
    CWaitCursor wait;
    // The base class version on purpose: this class's own OnNewDocument would put a blank image in
    // as layer 0.
    if (!CDocument::OnNewDocument())
        return false;
    CMirelView* view = FirstView();
    bool opened = false;
    RunGuarded([&] {
        // Made absolute first, so that the folder and name taken from it stay right when the
        // process changes its folder.
        const std::string full = std::filesystem::absolute(path).lexically_normal().string();
        const PathParts parts = SplitPath(full);
        if (!EqualsNoCase(parts.extension, kGroupExtension)) {
            // LoadLayerFile has reported its failure already; returning leaves opened false
            // without a second message.
            const int index = LoadLayerFile(full);
            if (index < 0)
                return;
            m_strFolder = m_layers[size_t(index)]->m_strDirectory;
            m_strName = m_layers[size_t(index)]->m_strName;
            m_bFromGroup = 0;
        } else {
            m_strFolder = parts.folder;
            m_strName = parts.name;
            m_strGroupExtension = parts.extension;
            m_bFromGroup = 1;
            // Read as a whole before a layer is loaded, so an unreadable group file leaves the
            // document without layers.
            const GroupContents group = CGroupFile::Read(full);
            for (const std::string& layerPath : group.paths) {
                const int g = LoadLayerFile(layerPath);
                if (g < 0)
                    return; // the layers loaded so far go with the document
                CRasterImage& layer = *m_layers[size_t(g)];
                // The test uses the group file's own count, not the growing m_nLayerCount, so
                // layer 0 is judged like the last one. In a group of four, one-bit layer 0 gets
                // 0xFFFF00 and draws its set bits in cyan; in a group of three it keeps its file's
                // palette, as does a ninth layer. Entry 0, the paper, is untouched.
                if (layer.GetBitsPerPixel() == 1 && group.nLayerCount >= kGroupColoursFrom &&
                    g < int(std::size(kGroupInkColours))) {
                    const COLORREF ink = kGroupInkColours[g];
                    layer.m_pPalette[1] = RGBQUAD{uint8_t(ink >> 16), uint8_t(ink >> 8), uint8_t(ink), 0};
                    layer.m_crInkColor = ink;
                }
                layer.m_nOpacity = 100;
                // Each call puts its layer at the front, so layers 0, 1 and 2 end up in the order
                // 2, 1, 0.
                if (view)
                    view->ShowLayerFirst(g);
            }
        }
        // Serves the single layer file, whose branch does not fill the display list.
        if (view && view->m_displayList.empty() && m_nLayerCount > 0)
            view->ShowLayerFirst(0);
        SetActiveLayer(0, true);
        opened = m_nLayerCount > 0;
    });
    // The first layer's file joins the recent files only once the whole document opened.
    if (opened)
        theApp.AddToRecentFileList(GetPathName());
    return opened;
}

std::unique_ptr<CRasterImage> CMirelDoc::ReadLayerFile(const std::string& path)
{
    auto image = std::make_unique<CRasterImage>();
    // The layer's folder is where the file is, whatever folder the process is in.
    const std::string full = std::filesystem::absolute(path).lexically_normal().string();
    image->LoadFromFile(full);
    // Comes after the load because the type passed on is the one the image holds once read.
    SetLayerFile(*image, full, image->m_nFileType);
    return image;
}

int CMirelDoc::LoadLayerFile(const std::string& path)
{
    std::unique_ptr<CRasterImage> image;
    int index = -1;
    std::string full = path;
    RunGuarded([&] {
        full = std::filesystem::absolute(path).lexically_normal().string();
        image = ReadLayerFile(full);
        // Pushed before it is released: if the push throws, the unique_ptr still owns the image
        // and frees it.
        m_layers.push_back(image.get());
        image.release();
        m_nLayerCount = static_cast<int>(m_layers.size());
        index = m_nLayerCount - 1;
    });
    // The first layer's file names the document until a group file replaces it.
    if (index == 0)
        SetPathName(full, false);
    // Still -1 if anything threw, because the index is assigned last.
    return index;
}

int CMirelDoc::SaveLayer(CRasterImage* layer)
{
    // A layer read from a PCX file has folder and name but another type, so it goes through the
    // dialog instead of being overwritten.
    if (!layer->m_strDirectory.empty() && !layer->m_strName.empty() && layer->m_nFileType == FILE_TYPE_CVF)
        return SaveLayerInPlace(layer);
    return SaveLayerAs(layer, layer->m_strDirectory);
}

int CMirelDoc::SaveLayerAs(CRasterImage* layer, const std::string& initialFolder)
{
    FileDialogRequest request;
    request.bOpen = false;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    request.nTemplate = CMyFileDialog::kTemplate;
    request.title = LoadString(IDS_SAVE_LAYER_AS);
    request.filters = {{"PCX Files (*.pcx)", "*.pcx"},
                       {"BMP Files (*.bmp)", "*.bmp"},
                       {"TIFF Files (*.tif)", "*.tif"},
                       {"All Type", "*.pcx;*.bmp;*.tif"}};
    request.nFilterIndex = 1;
    request.initialFolder = initialFolder;
    if (!layer->m_strName.empty())
        request.fileName = layer->m_strName + ".cvf";
    if (!Services().ChooseFile(request))
        return SAVE_CANCELLED;
    // Picking the layer's own file, even by another spelling or a link, has to go the in-place way
    // rather than be treated as a move to a new file.
    const std::string current = LayerFilePath(*layer);
    if (!current.empty() && SameLayerFile(request.fileName, current))
        return SaveLayerInPlace(layer);
    return SaveLayerToPath(layer, request.fileName);
}

int CMirelDoc::SaveLayerInPlace(CRasterImage* layer)
{
    CWaitCursor wait;
    // Taken before the write, after which the flag may no longer tell whether the panel was
    // showing the layer as modified.
    const bool wasModified = layer->m_bModified != 0;
    const int result = WriteLayerInPlace(*layer);
    // The Layers panel shows the layer saved.
    if (result == SAVE_DONE && wasModified)
        NotifyLayersChanged();
    return result;
}

int CMirelDoc::SaveLayerToPath(CRasterImage* layer, const std::string& path)
{
    CWaitCursor wait;
    bool moved = false;
    const int result = WriteLayerToPath(*layer, path, moved);
    // The group file on disk still names the layer's former path, so it counts as changed whatever
    // the result of the write.
    if (moved) {
        m_bGroupChanged = 1;
        NotifyLayersChanged();
    }
    return result;
}

std::vector<GroupLayerEntry> CMirelDoc::GroupEntries() const
{
    // Visibility is taken from the document's first CMirelView; without one, the entries are
    // marked as not shown.
    const CMirelView* view = FirstView();
    std::vector<GroupLayerEntry> entries;
    for (int i = 0; i < m_nLayerCount; ++i) {
        const CRasterImage& layer = *m_layers[size_t(i)];
        std::string file = LayerFilePath(layer);
        std::error_code error;
        if (file.empty() || !std::filesystem::is_regular_file(file, error))
            file = kUnknownLayerFile;
        entries.push_back({file, view && view->ShowsLayer(i), layer.m_nOpacity});
    }
    return entries;
}

int CMirelDoc::WriteGroupFile()
{
    // SaveGroupAs calls back here once it has set folder and name from the chosen path.
    if (m_strFolder.empty() || m_strName.empty())
        return SaveGroupAs();
    // Written as a whole and renamed over the old file: a failure leaves the old group file.
    bool written = false;
    // These two kinds of failure become the message and SAVE_FAILED; another exception type goes
    // on to the caller.
    try {
        CGroupFile::Write(m_strFolder + m_strName + m_strGroupExtension, m_nActiveLayer, GroupEntries());
        written = true;
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    if (!written) {
        AppMessageBox(std::string(kWriteGroupFileFailed));
        return SAVE_FAILED;
    }
    // Cleared on success alone, so a failed write is tried again at the next File Save.
    m_bGroupChanged = 0;
    return SAVE_DONE;
}

int CMirelDoc::SaveGroupAs()
{
    FileDialogRequest request;
    request.bOpen = false;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    request.title = LoadString(IDS_SAVE_GROUP_AS);
    request.filters = {{"Group Files (*.group)", "*.group"}};
    request.initialFolder = m_strFolder;
    if (!m_strName.empty())
        request.fileName = m_strName + m_strGroupExtension;
    if (!Services().ChooseFile(request))
        return SAVE_CANCELLED;
    const PathParts parts = SplitPath(request.fileName);
    // Checked before the members change, so a refused extension leaves the document's folder and
    // name as they were.
    if (!EqualsNoCase(parts.extension, kGroupExtension))
        return SAVE_FAILED;
    m_strFolder = parts.folder;
    m_strName = parts.name;
    m_strGroupExtension = parts.extension;
    return WriteGroupFile();
}

void CMirelDoc::OnFileSave()
{
    if (m_nLayerCount == 0)
        return;
    // A layer cancelled or failed does not stop the others.
    for (int i = 0; i < m_nLayerCount; ++i)
        SaveLayer(m_layers[size_t(i)]);
    // A lone layer opened from its own file has no group file, while a lone layer that came from a
    // group has one. The test stands after the loop because saving a layer under a new path sets
    // m_bGroupChanged.
    if ((m_nLayerCount != 1 || m_bFromGroup) && m_bGroupChanged)
        WriteGroupFile();
}

void CMirelDoc::OnFileSaveAs()
{
    if (m_nLayerCount == 0)
        return;
    for (int i = 0; i < m_nLayerCount; ++i) {
        CRasterImage* layer = m_layers[size_t(i)];
        // The first dialog opens in the layer's folder; the later ones follow to wherever the user
        // went.
        SaveLayerAs(layer, i == 0 ? layer->m_strDirectory : std::string());
    }
    if ((m_nLayerCount != 1 || m_bFromGroup) && SaveGroupAs() == SAVE_DONE)
        m_bGroupChanged = 0;
}

void CMirelDoc::OnSaveActiveLayer()
{
    // Works on the document and layer the helper names, which need not be those of the object that
    // received the command.
    CMirelDoc* document = theHelper.GetViewDocument();
    CRasterImage* layer = theHelper.GetActiveImage();
    if (!document || !layer)
        return;
    // With the flag set, SaveLayerInPlace also sees a modified layer and tells the Layers panel
    // once it is written.
    layer->m_bModified = 1;
    document->SaveLayer(layer);
}

void CMirelDoc::OnFileClose()
{
    // Never a question: unsaved changes go with the document (a document being printed stays).
    if (CanCloseFrame(nullptr))
        OnCloseDocument();
}

} // namespace corvale
