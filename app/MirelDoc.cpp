#include "app/MirelDoc.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>

#include "app/DocumentObserver.h"
#include "app/MirelApp.h"
#include "app/MirelView.h"
#include "app/panels/DefaultColours.h"
#include "app/printing/PlanePrintJob.h"
#include "engine/ErrorReport.h"
#include "engine/RasterImage.h"

namespace corvale {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kBlankSeparationKind = 2;

std::vector<IDocumentObserver*>& Observers()
{
    static std::vector<IDocumentObserver*> observers;
    return observers;
}

bool FileExists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(path, ignored);
}

void SetEntry(RGBQUAD& entry, COLORREF colour)
{
    entry = RGBQUAD{uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour), 0};
}

// A new blank layer's palette: black on white for one bit; for eight bits the palette bar's named
// colours, the new image's own grey ramp from 123 to 127, the palette bar's greys and white.
void SetNewPalette(CRasterImage& image)
{
    if (image.GetBitsPerPixel() == 1) {
        SetEntry(image.m_pPalette[0], kWhite);
        SetEntry(image.m_pPalette[1], 0);
    } else if (image.GetBitsPerPixel() == 8) {
        const auto& table = DefaultColourTable();
        for (int i = 0; i < kDefaultNamedColours; ++i)
            SetEntry(image.m_pPalette[i], table[size_t(i)]);
        for (int i = 128; i < 256; ++i)
            SetEntry(image.m_pPalette[i], table[size_t(i)]);
        image.m_nSeparationKind = kBlankSeparationKind;
        image.m_nSeparatedCount = 1;
        image.m_separations[0] = SeparationRange{0, 255};
    }
}

} // namespace

CMirelDoc::CMirelDoc() = default;

bool CMirelDoc::CanCloseFrame(CChildFrame* frame)
{
    return !thePrintJob.IsPrinting(this) && CDocument::CanCloseFrame(frame);
}

CMirelDoc::~CMirelDoc()
{
    // The panels and the print job let go of this document's layers before they are deleted.
    Tell([this](IDocumentObserver& o) { o.OnDocumentClosing(*this); });
    for (CRasterImage* layer : m_layers)
        delete layer;
    m_layers.clear();
    m_nLayerCount = 0;
    m_nActiveLayer = -1;
}

template <class Event> void CMirelDoc::Tell(Event event)
{
    // A copy: an observer may come or go while it is told.
    const std::vector<IDocumentObserver*> observers = Observers();
    for (IDocumentObserver* observer : observers)
        if (std::find(Observers().begin(), Observers().end(), observer) != Observers().end())
            event(*observer);
}

void CMirelDoc::AddObserver(IDocumentObserver* observer)
{
    if (observer && std::find(Observers().begin(), Observers().end(), observer) == Observers().end())
        Observers().push_back(observer);
}

void CMirelDoc::RemoveObserver(IDocumentObserver* observer)
{
    std::erase(Observers(), observer);
}

void CMirelDoc::TellViewActivation(CMirelView& view, bool activate)
{
    Tell([&](IDocumentObserver& o) { o.OnViewActivation(view, activate); });
}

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

void CMirelDoc::AddLayer(CRasterImage* image, bool makeActive)
{
    if (image->m_strDirectory.empty() || image->m_strName.empty()) {
        if (!m_strFolder.empty()) {
            image->m_strDirectory = m_strFolder;
            do
                ++m_nNameCounter;
            while (FileExists(m_strFolder + m_strName + "L" + std::to_string(m_nNameCounter) + ".pcx"));
        } else {
            ++m_nNameCounter;
        }
        image->m_strName = m_strName + "L" + std::to_string(m_nNameCounter);
    }
    m_layers.push_back(image);
    m_nLayerCount = static_cast<int>(m_layers.size());
    const int index = m_nLayerCount - 1;
    if (makeActive)
        SetActiveLayer(index, true);
    image->m_bModified = 1;
    m_bGroupChanged = 1;
    NotifyLayersChanged();
    // The new layer shows in the view the user works in, when that view shows this document; other
    // views show it once the user makes it visible there.
    CMirelView* view = theApp.m_pCurrentView;
    if (makeActive && view && view->GetDocument() == this)
        view->ShowLayerFirst(index);
}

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
        if (!m_layers.empty() && m_layers.back() == image)
            m_layers.pop_back();
        m_nLayerCount = static_cast<int>(m_layers.size());
        return false;
    }
    // Adopted once: no image may belong to two documents.
    if (image == theApp.m_pPendingImage)
        theApp.m_pPendingImage = nullptr;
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

} // namespace corvale
