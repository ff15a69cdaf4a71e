/*
 * Manages a document's window from creation to removal. OnCreateClient must run first, as it makes
 * the splitter that InitialUpdateFrame walks and the pane commands use. From then on m_pActiveView
 * decides whose zoom the title shows, and SetActiveView rewrites the title at each change. Closing
 * goes through the document when this is its last frame, and straight to DestroyFrame otherwise;
 * m_bDestroying then silences later title and close requests.
 */
#include "app/ChildFrame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <cmath>

#include "app/DynamicSplitter.h"
#include "app/FormatText.h"
#include "app/MainFrame.h"
#include "app/MirelApp.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/ToolBarArt.h"
#include "engine/ErrorReport.h"
#include "engine/RasterImage.h"
#include "platform/StringTable.h"
#include "resources/app/AppCommands.h"
#include "resources/app/AppStrings.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

// The size is rounded up to whole kilobytes: 100 x 100 at 8 bits is 10000 bytes, plus 1023 is
// 11023, divided by 1024 and floored is 10. Even the smallest non-empty layer so shows 1 KB.
std::string FormatChildTitleLayer(const ChildTitleLayer& layer)
{
    // Floating point: a layer of any size gives its size without overflow.
    const double kilobytes =
        std::floor((double(layer.width) * double(layer.height) * double(layer.bits) / 8.0 + 1023.0) / 1024.0);
    // Positive zoom enlarges and the rest reduces: 3 gives "(3:1)" and -4 gives "(1:4)".
    const std::string zoom = layer.zoom > 0 ? FormatText("(%d:1)", layer.zoom) : FormatText("(1:%d)", -layer.zoom);
    // The shift fraction is shown for modes 1 and 2 alone, and only while repeat is on.
    const bool shifted = layer.repeatOn && (layer.repeatMode == 1 || layer.repeatMode == 2);
    // The mode texts have consecutive ids; with repeat off the first one is used, whatever mode
    // the layer keeps.
    const std::string mode = LoadString(IDS_REPEAT_MODE_FIRST + (layer.repeatOn ? layer.repeatMode : 0));
    const std::string shift = shifted ? FormatText("(%d/%d)", layer.shiftNum, layer.shiftDen) : std::string();
    return FormatText(": (%d x %d : %d KB ) %s %s  %s: %d %s   %s: %s%s   DPI: %d", layer.width, layer.height,
                  int(kilobytes), LoadString(IDS_TITLE_BLANK1).c_str(), zoom.c_str(),
                  LoadString(IDS_TITLE_BLANK2).c_str(), layer.bits,
                  LoadString(layer.bits == 1 ? IDS_BIT : IDS_BITS).c_str(), LoadString(IDS_TITLE_BLANK3).c_str(),
                  mode.c_str(), shift.c_str(), layer.dpi);
}

CChildFrame::CChildFrame(CDocument* document) : m_pDocument(document)
{
    setObjectName(QStringLiteral("childFrame"));
    setWindowIcon(ProgramIcon());
    // The splitter is still null here. The handlers read the member when the command runs, so
    // OnCreateClient can set it later.
    OnCommand(ID_NEXT_PANE, [this] { m_wndSplitter->ActivateNext(false); });
    OnCommand(ID_PREV_PANE, [this] { m_wndSplitter->ActivateNext(true); });
}

CChildFrame::~CChildFrame() = default;

bool CChildFrame::OnCreateClient()
{
    m_wndSplitter = new CDynamicSplitter(this, [this](QWidget* parent) -> CView* {
        return new CMirelView(m_pDocument, parent);
    });
    setWidget(m_wndSplitter);
    if (!m_wndSplitter->CreateFirstView())
        return false;
    // Set directly, so no view is told of an activation yet; InitialUpdateFrame makes up for it.
    m_pActiveView = m_wndSplitter->GetPane(0, 0);
    return true;
}

void CChildFrame::InitialUpdateFrame()
{
    showMaximized();
    for (int r = 0; r < m_wndSplitter->GetRowCount(); ++r)
        for (int c = 0; c < m_wndSplitter->GetColumnCount(); ++c)
            m_wndSplitter->GetPane(r, c)->OnInitialUpdate();
    if (CView* first = m_wndSplitter->GetPane(0, 0)) {
        first->setFocus(Qt::OtherFocusReason);
        // OnCreateClient already stored this view, and SetActiveView returns at once for an
        // unchanged view. Clearing the pointer lets the first OnActivateView(true) go out.
        m_pActiveView = nullptr;
        SetActiveView(first);
    }
    OnUpdateFrameTitle(true);
}

void CChildFrame::SetActiveView(CView* view)
{
    CView* old = m_pActiveView;
    if (old == view)
        return;
    // Stored before either view is told, so GetActiveView gives the new view during both calls.
    // The old view hears first.
    m_pActiveView = view;
    if (old != nullptr)
        old->OnActivateView(false, view, old);
    if (view != nullptr)
        view->OnActivateView(true, view, old);
    OnUpdateFrameTitle(true);
}

void CChildFrame::ViewDestroyed(CView* view)
{
    // DestroyFrame calls this for views that still exist, when the QPointer would not yet have
    // cleared itself.
    if (m_pActiveView == view)
        m_pActiveView = nullptr;
    if (theApp.m_pCurrentView == view)
        theApp.m_pCurrentView = nullptr;
}

void CChildFrame::OnUpdateFrameTitle(bool addToTitle)
{
    // The main window's title is refreshed even when this frame is going or its own title is not
    // wanted.
    if (theApp.m_pMainWnd != nullptr)
        theApp.m_pMainWnd->OnUpdateFrameTitle(addToTitle);
    if (!addToTitle || m_pDocument == nullptr || m_bDestroying)
        return;
    std::string text = m_pDocument->GetTitle();
    if (m_nWindow > 0)
        text += "-" + std::to_string(m_nWindow);
    auto* document = dynamic_cast<CMirelDoc*>(m_pDocument);
    if (document == nullptr || document->m_nActiveLayer < 0) {
        // The title keeps its previous text; a new window starts with the document's name.
        if (windowTitle().isEmpty())
            setWindowTitle(QString::fromStdString(text));
        return;
    }
    const int active = document->m_nActiveLayer;
    // An index past the last layer gives null, and the title then ends after the name and window
    // number.
    CRasterImage* image =
        active < int(document->m_layers.size()) ? document->m_layers[size_t(active)] : nullptr;
    if (image != nullptr) {
        ChildTitleLayer layer;
        layer.width = image->GetWidth();
        layer.height = image->GetHeight();
        layer.bits = image->GetBitsPerPixel();
        auto* view = qobject_cast<CMirelView*>(m_pActiveView.data());
        layer.zoom = view != nullptr ? view->m_nZoom : 1;
        layer.repeatMode = image->m_nRepeatMode;
        layer.repeatOn = image->m_bRepeatOn != 0;
        layer.shiftNum = image->m_nRepeatShiftNum;
        layer.shiftDen = image->m_nRepeatShiftDen;
        layer.dpi = image->m_nResolution;
        text += FormatChildTitleLayer(layer);
    }
    const QString title = QString::fromStdString(text);
    if (windowTitle() != title)
        setWindowTitle(title);
}

void CChildFrame::DestroyFrame()
{
    if (m_bDestroying)
        return;
    // Set before any other step, so that a call coming back into this frame during the teardown
    // returns early.
    m_bDestroying = true;
    // The views leave the document now: it may go before this window is deleted.
    if (m_wndSplitter != nullptr)
        for (CView* view : m_wndSplitter->findChildren<CView*>()) {
            ViewDestroyed(view);
            view->DetachDocument();
        }
    hide();
    if (QMdiArea* area = mdiArea())
        area->removeSubWindow(this);
    // Deletion waits for the event loop because closeEvent may still be running on this object.
    deleteLater();
    if (m_pDocument != nullptr)
        m_pDocument->UpdateFrameCounts();
}

void CChildFrame::closeEvent(QCloseEvent* event)
{
    // The window goes through the document: with its last frame the document closes.
    event->ignore();
    if (m_bDestroying || m_pDocument == nullptr)
        return;
    RunGuarded([&] {
        // With two frames, closing one destroys just that window and the document stays. The last
        // frame first asks CanCloseFrame; as the event is already ignored, a refusal leaves the
        // window open.
        if (m_pDocument->Frames().size() <= 1) {
            if (m_pDocument->CanCloseFrame(this))
                m_pDocument->OnCloseDocument();
        } else {
            DestroyFrame();
        }
    });
}

} // namespace corvale
