// The view of a document's layers: the display list composed at a zoom around a scroll position,
// with the layers' textile repeat, drawn from the application's screen buffer. Each view of a
// document has its own zoom, scroll position and display list.
#pragma once

#include <QCursor>
#include <QRect>
#include <cstdint>
#include <exception>
#include <optional>
#include <vector>

#include "app/PrintSettings.h"
#include "app/View.h"
#include "app/ViewGeometry.h"
#include "engine/Compositor.h"

class QPainter;

namespace corvale {

class CMirelDoc;
class CRasterImage;
struct CPrintInfo;

// theApp.m_nAltState while Alt is held over a view.
inline constexpr int kAltStateHeld = 32;

// Bits of CMirelView::m_nMode.
enum ViewModeBits : int {
    ViewPickMask = 0x0F,    // the pick mode
    ViewAltPick = 0x01,     // Alt held
    ViewPalettePick = 0x04, // added by the palette pick command
    ViewLeftButton = 0x10,  // the left or the middle button is down
    ViewRightButton = 0x20,
};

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
    // Draws the composition of the clip box, its grey bands included, with the painter: 0, or -1
    // (reported) when the layers could not be composed.
    int DrawLayers(QPainter& dc, const QRect& clip);

    // Printing through the system's printers (MirelViewPrint.cpp).
    void OnImageInfo();
    void OnPrintImage();
    void OnPrintPreviewImage();
    // The framework's print commands: with the dialog, on the default printer, from the preview.
    bool OnFilePrint();
    bool OnFilePrintDirect();
    bool OnFilePrintPreview();
    bool OnPreparePrinting(CPrintInfo& info);
    // Prepares the job, then prints its pages; false when nothing was printed.
    bool RunPrintJob(CPrintInfo& info);
    PrintSettings m_printSettings;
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
    // The scroll messages: a scroll code (ScrollCode) and, for the thumb codes, the position. The
    // window's contents move and only the uncovered strip is composed again.
    void OnHScroll(int code, int64_t position = 0);
    void OnVScroll(int code, int64_t position = 0);

    // The cursor position as a plane point of the active layer, in the status bar's unit, in the
    // coordinates pane.
    void ShowCursorPosition(int x, int y);
    void OnToggleLayerRepeat();
    void OnToggleDocumentRepeat();
    void OnPalettePickMode();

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
    int m_nMode = 0;                     // ViewModeBits
    std::optional<QCursor> m_hSavedCursor; // the cursor to restore when a pick mode ends

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void RegisterPrintCommands();
    // What a paint left to do once it is over: report a failure, show layer 0 of a list left empty.
    void AfterPaint();
    CRasterImage* ActiveImage() const;
    void Scroll(Qt::Orientation orientation, int code, int64_t position, int64_t lines = 1);
    // A scroll bar moved by the user: its action as a scroll code.
    void OnScrollBarAction(Qt::Orientation orientation, int action);
    void OnScrollCommand(int id);
    // The view's own command for a key, or 0: the view's keys win over the menus' mnemonics.
    int ViewCommandFor(const QKeyEvent& event) const;
    void MovePointer(int dx, int dy);
    void StartPick(int bits);
    void EndAltPick();
    // A position set from outside the scroll messages: the whole picture is composed again.
    void OnScrollBarValue(Qt::Orientation orientation, int value);

    BlitResult m_paintFailure;
    std::exception_ptr m_paintException;
    bool m_bAfterPaintQueued = false;
    bool m_bFailureShown = false; // until a paint succeeds again
    // The positions the scroll messages set last, whose contents they already moved; -1 none.
    int m_nScrolledX = -1;
    int m_nScrolledY = -1;
};

} // namespace corvale
