// The view of a document's layers: the display list composed at a zoom around a scroll position,
// with the layers' textile repeat, drawn from the application's screen buffer. Each view of a
// document has its own zoom, scroll position and display list.
#pragma once

#include <QRect>
#include <cstdint>
#include <exception>
#include <vector>

#include "app/View.h"
#include "app/ViewGeometry.h"
#include "engine/Compositor.h"

class QPainter;

namespace corvale {

class CMirelDoc;
class CRasterImage;

class CMirelView : public CView {
    Q_OBJECT
public:
    CMirelView(CDocument* document, QWidget* parent);
    ~CMirelView() override;

    CMirelDoc* GetDocument() const;

    void OnInitialUpdate() override;
    void OnActivateView(bool activate, CView* activated, CView* deactivated) override;

    // Composes the display list for the clip box into the screen buffer and fills the bands where
    // the plane ends grey: 0 and the client rectangle to draw the buffer at, or -1 for nothing.
    int ComposeLayers(QPainter& dc, const QRect& clip, QRect& destination);
    // Composes the display list's source rectangle (active layer pixels) into the destination
    // rectangle of an image (Merge Visible Layers): 0, or -1.
    int ComposeLayersInto(const ViewRect& source, const ViewRect& destination, CRasterImage& image);
    // See CViewGeometry::GetVisibleRect.
    int GetVisibleRect(const ViewRect& clip, ViewRect& client, ViewRect& source, const CRasterImage& reference) const;
    // A client pixel as a plane point and as a folded pixel of image; see CViewGeometry.
    int ClientToPlane(int64_t x, int64_t y, PlanePoint& point, const CRasterImage& image) const;
    int ClientToImage(int64_t x, int64_t y, PlanePoint& point, const CRasterImage& image) const;

    void OnZoomIn();
    void OnZoomOut();
    // Sets the zoom (kept to the reachable range), keeping the point at the centre.
    void SetZoom(int32_t zoom);
    // Ranges and page sizes of both scroll bars from the active layer, the zoom and the client size.
    int UpdateScrollBars();

    // The zoom, scroll position, client size and wrap counters as one value.
    CViewGeometry Geometry() const;
    // Whether layer index is in the display list; puts it at the list's head.
    bool ShowsLayer(int32_t index) const;
    void ShowLayerFirst(int32_t index);

    int m_nTimer = 0;
    int m_bPaintWaitCursor = 1;
    int32_t m_nZoom = 1;
    int64_t m_nWrapX = 0;
    int64_t m_nWrapY = 0;
    std::vector<int32_t> m_displayList; // layer indexes shown; their order carries no meaning

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // What a paint left to do once it is over: report a failure, show layer 0 of a list left empty.
    void AfterPaint();
    CRasterImage* ActiveImage() const;

    BlitResult m_paintFailure;
    std::exception_ptr m_paintException;
    bool m_bAfterPaintQueued = false;
    bool m_bFailureShown = false; // until a paint succeeds again
};

} // namespace corvale
