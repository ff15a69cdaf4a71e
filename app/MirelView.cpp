/*
 * Shows a document's layers in a window that zooms and scrolls over a plane which may repeat the
 * image. A paint composes the shown layers into the screen buffer that all views share in theApp
 * and copies it to the window at once, so its contents hold for that paint alone. Failures are
 * stored during the paint and reported by AfterPaint from the event loop. The scroll bars hold the
 * plane point at the window's centre; bar, wheel and line or page commands meet in Scroll, which
 * also keeps the wrap counters. Activation keeps theApp.m_pCurrentView in step with the main
 * frame.
 */
#include "app/MirelView.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cstdio>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <new>

#include "app/ChildFrame.h"
#include "app/DocumentObserver.h"
#include "app/LayerComposer.h"
#include "app/MainFrame.h"
#include "app/MirelApp.h"
#include "app/MirelDoc.h"
#include "app/ViewScroll.h"
#include "app/ViewScrollBar.h"
#include "app/CursorArt.h"
#include "app/GlobalHelper.h"
#include "app/KeyboardIndicators.h"
#include "app/StatusBar.h"
#include "resources/app/AppMenus.h"
#include "engine/ErrorReport.h"
#include "engine/RasterImage.h"
#include "engine/RepeatPlane.h"
#include "resources/app/AppCommands.h"

namespace corvale {

namespace {

// Where the plane ends inside the window.
const QColor kBandColour(0x7F, 0x7F, 0x7F);
// The view's timer while it is active; its ticks only keep the update pass running.
constexpr int kViewTimerInterval = 100;

// The callers use nWidth and nHeight when bBounded is set, and the image's own size otherwise.
RepeatExtent ExtentOf(const CRasterImage& image)
{
    return RepeatPlaneExtent(image.GetWidth(), image.GetHeight(), image.m_nRepeatMode, image.m_bRepeatOn != 0);
}

// Goes by width and height because a ViewRect's right and bottom lie one past the last pixel,
// while QRect's right() is the last pixel itself.
QRect ToQRect(const ViewRect& r)
{
    return QRect(int(r.left), int(r.top), int(r.Width()), int(r.Height()));
}

// The sums are made in 64 bits so they cannot overflow. QRect(10, 0, 5, 1) has right() 14 and
// becomes a ViewRect with right 15.
ViewRect ToViewRect(const QRect& r)
{
    return ViewRect{r.left(), r.top(), int64_t(r.left()) + r.width(), int64_t(r.top()) + r.height()};
}

// One row of B, G, R pixels as 0xFFRRGGBB pixels, four pixels from three words at a time.
void BgrRowToRgb32(const uint8_t* source, uint32_t* target, int width)
{
    int x = 0;
    for (; x + 4 <= width; x += 4, source += 12) {
        // Twelve bytes hold B0 G0 R0 B1, G1 R1 B2 G2, R2 B3 G3 R3. Read as little-endian words,
        // the top byte of a is B1 and the low half of b is G1 R1, which make pixel 1; the high
        // half of b and the low byte of c make pixel 2; the rest of c is pixel 3. The copies
        // through memcpy allow a source at any address.
        uint32_t a, b, c;
        std::memcpy(&a, source, 4);
        std::memcpy(&b, source + 4, 4);
        std::memcpy(&c, source + 8, 4);
        target[x] = 0xFF000000u | (a & 0xFFFFFFu);
        target[x + 1] = 0xFF000000u | a >> 24 | (b & 0xFFFFu) << 8;
        target[x + 2] = 0xFF000000u | b >> 16 | (c & 0xFFu) << 16;
        target[x + 3] = 0xFF000000u | c >> 8;
    }
    // The last none to three pixels, byte by byte, so nothing past the row is read.
    for (; x < width; ++x, source += 3)
        target[x] = 0xFF000000u | source[0] | uint32_t(source[1]) << 8 | uint32_t(source[2]) << 16;
}

#if defined(__x86_64__)
// The same, four pixels per byte shuffle. Each load takes 16 bytes for 12, so the last pixels of a
// row go the plain way and no load reaches past the row.
__attribute__((target("ssse3"))) void BgrRowToRgb32Shuffled(const uint8_t* source, uint32_t* target, int width)
{
    // An index of -1 makes the shuffle write a zero byte, which the OR below then turns into the
    // opaque alpha.
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    int x = 0;
    // A load of 16 bytes touches a sixth pixel, so six must remain although four are converted.
    // For a width of 10 the loop runs at x = 0 and x = 4, where the load ends at byte 28 of 30,
    // and the last two pixels go the plain way.
    for (; x + 6 <= width; x += 4, source += 12) {
        const __m128i bgr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_or_si128(_mm_shuffle_epi8(bgr, order), opaque));
    }
    BgrRowToRgb32(source, target + x, width - x);
}
#endif

using RowConverter = void (*)(const uint8_t*, uint32_t*, int);

// Asked at run time because plain x86-64 does not promise SSSE3; calling the shuffled version
// without it would stop the program on an illegal instruction.
RowConverter PickRowConverter()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("ssse3"))
        return BgrRowToRgb32Shuffled;
#endif
    return BgrRowToRgb32;
}

// Draws the screen buffer's picture with its top-left corner at the point. A 24-bit picture takes
// one pass into the window's own pixel format (drawing it in its own format would cost Qt a
// conversion per paint that is slower than this pass); an indexed one is drawn from the buffer's
// own bytes, mirrored, since its rows lie bottom-up.
// Writes a 24-bit picture straight into the window's pixels when the painter draws on a raster image
// of 32-bit pixels at whole-pixel offsets, within the region the paint may change; false when it
// does not, and the picture is then drawn through an image.
bool WriteIntoDevice(QPainter& painter, const QPoint& at, const BITMAPINFOHEADER& h, const uint8_t* bits,
                     int64_t stride, RowConverter convert)
{
    // The tests below rule out whatever a plain copy of pixels cannot honour. The first is a clip
    // set on the painter, which writing past the painter would ignore.
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping())
        return false;
    auto* device = dynamic_cast<QImage*>(engine->paintDevice());
    // The three formats can share one converter because the alpha written is always 255, for which
    // premultiplied and plain colours are the same.
    if (!device || device->devicePixelRatio() != 1.0 ||
        (device->format() != QImage::Format_RGB32 && device->format() != QImage::Format_ARGB32_Premultiplied &&
         device->format() != QImage::Format_ARGB32))
        return false;
    const QTransform t = painter.deviceTransform();
    // A scaled or rotated painter, or an offset of half a pixel, would need resampling, so the
    // caller draws through an image instead.
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return false;
    const QRect picture(at.x() + int(t.dx()), at.y() + int(t.dy()), h.biWidth, h.biHeight);
    // The system clip is the part of the window this paint may change; an empty one means that no
    // limit is set, so the whole device is allowed.
    const QRegion allowed = engine->systemClip().isEmpty() ? QRegion(device->rect()) : engine->systemClip();
    // Intersected with both picture and device, so that neither the read from the buffer nor the
    // write to the window leaves its bounds.
    for (const QRect& r : allowed.intersected(picture.intersected(device->rect()))) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const int row = h.biHeight - 1 - (y - picture.top()); // memory rows are bottom-up
            // The start is moved in by three bytes for each picture column left of the rectangle.
            // A rectangle starting 20 columns into the picture reads from byte 60 of the row.
            convert(bits + size_t(row) * size_t(stride) + 3 * size_t(r.left() - picture.left()),
                    reinterpret_cast<uint32_t*>(device->scanLine(y)) + r.left(), r.width());
        }
    }
    return true;
}

// Draws the screen buffer's picture with its top-left corner at the point. A 24-bit picture takes
// one pass into the window's own pixels (drawn as an image of its own format, Qt would convert it on
// every paint, more slowly); an indexed one is drawn from the buffer's own bytes, mirrored, since its
// rows lie bottom-up.
void DrawScreenBuffer(QPainter& painter, const QPoint& at)
{
    const BITMAPINFOHEADER& h = theApp.m_screenInfo.bmiHeader;
    const int64_t stride = CLayerComposer::DibRowBytes(h.biWidth, h.biBitCount);
    const uint8_t* bits = theApp.m_pScreenBits.get();
    if (h.biBitCount == 24) {
        // The processor is asked once; later paints reuse the answer.
        static const RowConverter convert = PickRowConverter();
        if (WriteIntoDevice(painter, at, h, bits, stride, convert))
            return;
        // Shared by all views, like the screen buffer; used only within one paint.
        static QImage picture;
        // Grows and never shrinks, so alternating between views of different sizes does not
        // allocate at every paint. It can therefore be larger than the present picture, which is
        // why drawImage below is given a source rectangle.
        if (picture.width() < h.biWidth || picture.height() < h.biHeight)
            picture = QImage(std::max(h.biWidth, picture.width()), std::max(h.biHeight, picture.height()),
                             QImage::Format_RGB32);
        for (int y = 0; y < h.biHeight; ++y)
            convert(bits + size_t(h.biHeight - 1 - y) * size_t(stride),
                    reinterpret_cast<uint32_t*>(picture.scanLine(y)), h.biWidth);
        painter.drawImage(at, picture, QRect(0, 0, h.biWidth, h.biHeight));
        return;
    }
    QImage image(bits, h.biWidth, h.biHeight, qsizetype(stride),
                 h.biBitCount == 8 ? QImage::Format_Indexed8 : QImage::Format_Mono);
    QList<QRgb> colours;
    // The colour table must cover all indices the pixels can hold: 256 for eight bits, two for one
    // bit.
    for (int i = 0; i < (h.biBitCount == 8 ? 256 : 2); ++i) {
        const RGBQUAD& q = theApp.m_screenInfo.bmiColors[i];
        colours.push_back(qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue));
    }
    image.setColorTable(colours);
    painter.save();
    // The origin moves to the picture's lower edge and y is turned round. For a height of 100,
    // memory row 0, the lowest one, lands on window line at.y() + 99, and row 99 on at.y().
    painter.translate(at.x(), at.y() + h.biHeight);
    painter.scale(1, -1);
    painter.drawImage(0, 0, image);
    painter.restore();
}

// Restores the cursor however the paint ends.
class CWaitCursor {
public:
    // Remembers whether the cursor was set, since Qt stacks override cursors: restoring without
    // having set one would take away a cursor that somebody else had put there.
    explicit CWaitCursor(bool show) : m_bShown(show)
    {
        if (m_bShown)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~CWaitCursor()
    {
        if (m_bShown)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore twice for one cursor set.
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    bool m_bShown;
};

// Keeps a lone Alt press in a view from handing the keyboard to the menu bar, which watches the
// application's events for it: this filter, installed after the menu bar's, sees them first.
class CAltKeyFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt sends ShortcutOverride ahead of the key press itself, and that is the event to hold
        // back here.
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Alt)
            return false;
        // The focus may lie on a child of the view, so the parents are searched as well. Returning
        // true keeps the event from the filters installed earlier.
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
            if (qobject_cast<CMirelView*>(w)) {
                event->accept();
                return true;
            }
        return false;
    }
};

// One filter serves all views. Without an application object nothing is marked as done, so the
// next view tries again; the application deletes the filter as its child.
void InstallAltKeyFilter()
{
    static CAltKeyFilter* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new CAltKeyFilter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

} // namespace

CMirelView::CMirelView(CDocument* document, QWidget* parent) : CView(document, parent)
{
    InstallAltKeyFilter();
    // Put in place before the connections below: setting a scroll bar replaces the former one, and
    // connections made to that one would be lost.
    setHorizontalScrollBar(new CViewScrollBar(Qt::Horizontal, this));
    setVerticalScrollBar(new CViewScrollBar(Qt::Vertical, this));
    // The paint covers its whole clip box; nothing is erased before it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        QScrollBar* bar = o == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
        // actionTriggered comes before the bar takes a new value and leaves room to change it;
        // valueChanged comes afterwards, whoever set the value.
        connect(bar, &QScrollBar::actionTriggered, this, [this, o](int action) { OnScrollBarAction(o, action); });
        connect(bar, &QScrollBar::valueChanged, this, [this, o](int value) { OnScrollBarValue(o, value); });
    }
    // Without tracking, Qt sends moves only while a button is down, and the coordinates in the
    // status bar would stand still.
    viewport()->setMouseTracking(true);
    OnCommand(ID_ZOOM_IN, [this] { OnZoomIn(); });
    OnCommand(ID_ZOOM_OUT, [this] { OnZoomOut(); });
    RegisterPrintCommands();
    OnCommandRange(ID_SCROLL_DOWN_10, ID_EDGE_RIGHT, [this](int id) { OnScrollCommand(id); });
    OnCommand(ID_TOGGLE_LAYER_REPEAT, [this] { OnToggleLayerRepeat(); });
    OnCommand(ID_TOGGLE_LAYER_REPEAT_2, [this] { OnToggleLayerRepeat(); });
    OnCommand(ID_TOGGLE_DOCUMENT_REPEAT, [this] { OnToggleDocumentRepeat(); });
    OnCommand(ID_PALETTE_PICK, [this] { OnPalettePickMode(); });
}

CMirelView::~CMirelView()
{
    // theApp keeps a plain pointer that SetActiveLayer and others follow, so it must not outlive
    // the view.
    if (theApp.m_pCurrentView == this)
        theApp.m_pCurrentView = nullptr;
    m_displayList.clear();
}

// The cast is unchecked: a CMirelView must be created on a CMirelDoc and on no other document
// class.
CMirelDoc* CMirelView::GetDocument() const
{
    return static_cast<CMirelDoc*>(CView::GetDocument());
}

CRasterImage* CMirelView::ActiveImage() const
{
    CMirelDoc* doc = GetDocument();
    return doc ? doc->GetActiveImage() : nullptr;
}

// A snapshot for one calculation. The bars' values are the scroll position itself, with no second
// copy in the view; the wrap counters tell how far the view has gone round a repeating plane.
CViewGeometry CMirelView::Geometry() const
{
    CViewGeometry g;
    g.m_nZoom = m_nZoom;
    g.m_nPosX = horizontalScrollBar()->value();
    g.m_nPosY = verticalScrollBar()->value();
    g.m_nClientWidth = viewport()->width();
    g.m_nClientHeight = viewport()->height();
    g.m_nWrapX = m_nWrapX;
    g.m_nWrapY = m_nWrapY;
    return g;
}

bool CMirelView::ShowsLayer(int32_t index) const
{
    return std::find(m_displayList.begin(), m_displayList.end(), index) != m_displayList.end();
}

void CMirelView::ShowLayerFirst(int32_t index)
{
    // Removed before it is inserted, so an index stands in the list once at most: from 2, 0, 1,
    // showing 1 first gives 1, 2, 0. The index is not checked against the layer count, and no
    // repaint is asked for here.
    std::erase(m_displayList, index);
    m_displayList.insert(m_displayList.begin(), index);
    CMirelDoc::TellDisplayListChanged(*this);
}

int CMirelView::GetVisibleRect(const ViewRect& clip, ViewRect& client, ViewRect& source,
                               const CRasterImage& reference) const
{
    return Geometry().GetVisibleRect(clip, client, source, reference);
}

int CMirelView::ClientToPlane(int64_t x, int64_t y, PlanePoint& point, const CRasterImage& image) const
{
    // The active layer is passed along with the image asked about, because the scroll position is
    // measured on the active layer's plane. Without an active layer the answer is 0 and the point
    // stays untouched.
    const CRasterImage* active = ActiveImage();
    return active ? Geometry().ClientToPlane(x, y, point, *active, image) : 0;
}

int CMirelView::ClientToImage(int64_t x, int64_t y, PlanePoint& point, const CRasterImage& image) const
{
    const CRasterImage* active = ActiveImage();
    return active ? Geometry().ClientToImage(x, y, point, *active, image) : 0;
}

void CMirelView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    CRasterImage* active = ActiveImage();
    if (!active)
        return;
    // The range has to be set first, because setValue cuts its argument to the range in force.
    UpdateScrollBars();
    const RepeatExtent extent = ExtentOf(*active);
    // Positions name the centre. With 800 plane columns visible, a layer 3000 wide starts at 400,
    // which puts column 0 at the left edge; one 200 wide starts at 100, its own middle.
    const int64_t width = extent.bBounded ? extent.nWidth : active->GetWidth();
    const int64_t height = extent.bBounded ? extent.nHeight : active->GetHeight();
    // A layer larger than the window starts at its top-left corner, a smaller one centred.
    horizontalScrollBar()->setValue(
        int(std::min(width, CViewGeometry::VisibleExtent(m_nZoom, viewport()->width())) / 2));
    verticalScrollBar()->setValue(
        int(std::min(height, CViewGeometry::VisibleExtent(m_nZoom, viewport()->height())) / 2));
}

int CMirelView::UpdateScrollBars()
{
    CMirelDoc* doc = GetDocument();
    // With nothing listed the bars stay as they are; AfterPaint fills the list and calls again.
    // This case answers 0, while layers without an active one answer -1.
    if (!doc || doc->m_nLayerCount == 0 || m_displayList.empty())
        return 0;
    CRasterImage* active = ActiveImage();
    if (!active)
        return -1;
    const RepeatExtent extent = ExtentOf(*active);
    auto update = [&](QScrollBar* bar, int64_t client, int64_t size, int64_t planeSize) {
        const int64_t d = std::min(client, size);
        // A positive zoom is window pixels per plane pixel, a negative one plane pixels per window
        // pixel. For d = 801, zoom 4 gives (4 + 801 - 1) / 4 = 201, rounded up; for d = 800, zoom
        // -3 gives 2400.
        const int64_t page = m_nZoom >= 1 ? (m_nZoom + d - 1) / m_nZoom : -int64_t(m_nZoom) * d;
        // Every plane column can be brought to the centre: positions 0 to the plane's size - 1.
        bar->setPageStep(int(std::clamp<int64_t>(page, 1, INT32_MAX)));
        // A plane 1000 wide gets the range 0 to 999. An empty plane is held at 0, and a huge one
        // at the largest int the bar can take.
        bar->setRange(0, int(std::clamp<int64_t>(planeSize - 1, 0, INT32_MAX)));
    };
    update(horizontalScrollBar(), viewport()->width(), active->GetWidth(),
           extent.bBounded ? extent.nWidth : active->GetWidth());
    update(verticalScrollBar(), viewport()->height(), active->GetHeight(),
           extent.bBounded ? extent.nHeight : active->GetHeight());
    return 0;
}

void CMirelView::SetZoom(int32_t zoom)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // Zoom -1 would mean one plane pixel per window pixel, the same as 1, and 0 cannot serve as a
    // divisor, so both are stored as 1.
    if (zoom == 0 || zoom == -1)
        zoom = 1;
    m_nZoom = zoom;
    // The scroll position is the point at the centre, so it stays.
    UpdateScrollBars();
    viewport()->update();
    if (CChildFrame* frame = GetParentFrame())
        frame->OnUpdateFrameTitle(true);
}

void CMirelView::OnZoomIn()
{
    SetZoom(CViewGeometry::ZoomIn(m_nZoom));
}

void CMirelView::OnZoomOut()
{
    SetZoom(CViewGeometry::ZoomOut(m_nZoom));
}

// Answers 0 when the screen buffer holds the picture for destination. With -1 there is nothing to
// copy: either no part of the plane was in the clip box, or composing failed and the reason is in
// m_paintFailure. Lack of memory is thrown.
int CMirelView::ComposeLayers(QPainter& dc, const QRect& clip, QRect& destination)
{
    CMirelDoc* doc = GetDocument();
    if (!doc || doc->m_nLayerCount == 0)
        return -1;
    // A list left empty shows layer 0; the list itself is filled in once the paint is over.
    const std::vector<int32_t> shown = m_displayList.empty() ? std::vector<int32_t>{0} : m_displayList;
    const CLayerComposer composer(doc->m_layers, shown, doc->m_nActiveLayer, doc->m_nBlendMode);
    CRasterImage* active = composer.Reference();
    if (!active)
        return -1;
    ViewRect client, source;
    const ViewRect c = ToViewRect(clip);
    const int flags = GetVisibleRect(c, client, source, *active);
    // No part of the plane lies in the clip box, so the whole box takes the band colour. Qt does
    // not erase the viewport, and the old picture would stay there otherwise.
    if (flags < 0) {
        dc.fillRect(clip, kBandColour);
        return -1;
    }
    const QRect d = ToQRect(client);
    // The left and right bands take the full height, the top and bottom ones just the width
    // between them, so the corners are painted once. These QRects are given by inclusive corner
    // points, hence the steps of one pixel beside d.
    if (flags & VisibleEndsLeft)
        dc.fillRect(QRect(QPoint(clip.left(), clip.top()), QPoint(d.left() - 1, clip.bottom())), kBandColour);
    if (flags & VisibleEndsRight)
        dc.fillRect(QRect(QPoint(d.right() + 1, clip.top()), QPoint(clip.right(), clip.bottom())), kBandColour);
    if (flags & VisibleEndsTop)
        dc.fillRect(QRect(QPoint(d.left(), clip.top()), QPoint(d.right(), d.top() - 1)), kBandColour);
    if (flags & VisibleEndsBottom)
        dc.fillRect(QRect(QPoint(d.left(), d.bottom() + 1), QPoint(d.right(), clip.bottom())), kBandColour);

    // The buffer always holds the clip box's picture, however large the window.
    if (!theApp.EnsureScreenBuffer(d.width(), d.height()))
        throw std::bad_alloc();
    // The buffer's pointer and size are read after EnsureScreenBuffer, which may have replaced the
    // buffer.
    BlitResult result = composer.ComposeToDib(source, client, m_nZoom, theApp.m_screenInfo,
                                              theApp.m_pScreenBits.get(), size_t(theApp.m_nScreenBufferSize));
    if (!result.Drawn()) {
        // Kept instead of reported, since a message box opened inside a paint would call for
        // further paints.
        if (result.failure)
            m_paintFailure = result;
        return -1;
    }
    destination = d;
    return 0;
}

int CMirelView::ComposeLayersInto(const ViewRect& source, const ViewRect& destination, CRasterImage& image)
{
    CMirelDoc* doc = GetDocument();
    if (!doc)
        return -1;
    // Takes the display list as it stands, without the fall-back to layer 0 that painting uses.
    const CLayerComposer composer(doc->m_layers, m_displayList, doc->m_nActiveLayer, doc->m_nBlendMode);
    BlitResult result = composer.ComposeToImage(source, destination, image);
    // Reported at once: no window paint is under way here, so nothing has to wait for AfterPaint.
    ReportBlitFailure(result);
    return result.Drawn() ? 0 : -1;
}

int CMirelView::DrawLayers(QPainter& dc, const QRect& clip)
{
    // Cleared before and after, so that an old failure is not taken for this one and this one is
    // not reported again by AfterPaint.
    m_paintFailure = BlitResult{};
    QRect destination;
    if (ComposeLayers(dc, clip, destination) == 0) {
        DrawScreenBuffer(dc, destination.topLeft());
        return 0;
    }
    if (!m_paintFailure.failure)
        return 0; // nothing but the grey bands
    ReportBlitFailure(m_paintFailure);
    m_paintFailure = BlitResult{};
    return -1;
}

void CMirelView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // An exception must not pass through Qt's event delivery. It is kept here and thrown again
    // under RunGuarded in AfterPaint.
    try {
        const CWaitCursor wait(m_bPaintWaitCursor != 0);
        QRect destination;
        if (ComposeLayers(painter, event->rect(), destination) == 0) {
            // The Navigator follows the current view, so the paints of other views leave it alone.
            if (theApp.m_pCurrentView == this && theApp.m_pMainWnd && theApp.m_pMainWnd->NavigatorPanel())
                theApp.m_pMainWnd->NavigatorPanel()->update();
            DrawScreenBuffer(painter, destination.topLeft());
            // A picture that was drawn allows the next failure to be reported again.
            m_bFailureShown = false;
        }
    } catch (...) {
        m_paintException = std::current_exception();
    }
    // However many paints come before the event loop is reached again, a single AfterPaint is
    // queued. With this as its context, the timer is dropped if the view is destroyed first.
    if (!m_bAfterPaintQueued) {
        m_bAfterPaintQueued = true;
        QTimer::singleShot(0, this, [this] { AfterPaint(); });
    }
}

void CMirelView::AfterPaint()
{
    m_bAfterPaintQueued = false;
    CMirelDoc* doc = GetDocument();
    // Filled in here and not in the paint, because the observers told may change or repaint
    // windows of their own.
    if (doc && doc->m_nLayerCount > 0 && m_displayList.empty()) {
        m_displayList.push_back(0);
        UpdateScrollBars();
        CMirelDoc::TellDisplayListChanged(*this);
    }
    // One message for a picture that cannot be drawn, not one for every repaint behind it.
    std::exception_ptr failure = m_paintException;
    // Emptied before a message can appear: the box runs the event loop, and a paint behind it may
    // store a new exception.
    m_paintException = nullptr;
    if (m_bFailureShown) {
        m_paintFailure = BlitResult{};
        return;
    }
    if (m_paintFailure.failure || failure) {
        // Set before the report, so that an AfterPaint queued by repaints behind the message box
        // stays silent.
        m_bFailureShown = true;
        ReportBlitFailure(m_paintFailure);
        // Thrown again inside RunGuarded so that the exception is handled as elsewhere in the
        // program.
        if (failure)
            RunGuarded([&] { std::rethrow_exception(failure); });
    }
}

void CMirelView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    // The page step depends on the window's size, so it must be worked out again.
    UpdateScrollBars();
}

void CMirelView::scrollContentsBy(int, int)
{
    // The scroll messages move the contents themselves; see OnScrollBarValue.
}

void CMirelView::OnHScroll(int code, int64_t position)
{
    Scroll(Qt::Horizontal, code, position);
}

void CMirelView::OnVScroll(int code, int64_t position)
{
    Scroll(Qt::Vertical, code, position);
}

// The path of scrolling by bar, wheel, and line and page commands. ComputeScroll decides the new
// position, the shift in window pixels and the change of the wrap counter; this method applies
// them. Without an active layer there is no plane to move over, and nothing happens.
void CMirelView::Scroll(Qt::Orientation orientation, int code, int64_t position, int64_t lines)
{
    CRasterImage* active = ActiveImage();
    if (!active)
        return;
    const bool across = orientation == Qt::Horizontal;
    QScrollBar* bar = across ? horizontalScrollBar() : verticalScrollBar();
    const RepeatExtent extent = ExtentOf(*active);
    ScrollAxis axis;
    axis.nZoom = m_nZoom;
    axis.nClient = across ? viewport()->width() : viewport()->height();
    axis.bShifted = IsShiftedRepeat(*active);
    axis.nPlane = extent.bBounded ? (across ? extent.nWidth : extent.nHeight)
                                  : (across ? active->GetWidth() : active->GetHeight());
    const ScrollStep step = ComputeScroll(axis, code, bar->value(), position, lines);
    // Nothing may be touched when the step is refused, neither the counters nor the bar.
    if (!step.bMoves)
        return;
    (across ? m_nWrapX : m_nWrapY) += step.nWrap;
    (across ? m_nScrolledX : m_nScrolledY) = int(step.nPosition);
    // The target was noted just before, because setValue calls OnScrollBarValue at once, and a
    // match there prevents a repaint of the whole window. Afterwards the note goes back to -1,
    // which no position equals since the range starts at 0.
    bar->setValue(int(step.nPosition));
    (across ? m_nScrolledX : m_nScrolledY) = -1;
    // Contents that stay in the window move; only the uncovered strip is composed.
    if (step.nShift == 0 && step.nWrap == 0)
        return;
    // In a window 800 pixels wide, a shift of 40 moves the picture and leaves a strip of 40 to
    // compose. From a shift of 800 on nothing of the old picture remains in view, so everything is
    // painted anew.
    if (std::abs(step.nShift) < axis.nClient)
        viewport()->scroll(across ? int(step.nShift) : 0, across ? 0 : int(step.nShift));
    else
        viewport()->update();
}

void CMirelView::OnScrollBarAction(Qt::Orientation orientation, int action)
{
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    int code = -1;
    // The horizontal code names serve both bars: in the Windows scroll codes SB_LINELEFT and
    // SB_LINEUP have the same value, and likewise the page and end codes.
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINELEFT;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINERIGHT;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGELEFT;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGERIGHT;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_LEFT;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_RIGHT;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    default:
        return;
    }
    // The bar has moved its slider already; the step decides where it goes.
    const int proposed = bar->sliderPosition();
    // Qt has moved the slider but not yet the value, and takes the slider's position as the value
    // once this handler returns. So the slider is put back first. If the value is 100, Qt proposes
    // 300 and Scroll settles on 290, the slider must end at 290, or Qt would go on to 300. Signals
    // are blocked so that these corrections do not look like moves by the user.
    const int before = bar->value();
    bar->blockSignals(true);
    bar->setSliderPosition(before);
    bar->blockSignals(false);
    Scroll(orientation, code, proposed);
    bar->blockSignals(true);
    bar->setSliderPosition(bar->value());
    bar->blockSignals(false);
}

void CMirelView::OnScrollBarValue(Qt::Orientation orientation, int value)
{
    // Scroll's own change is recognised here and has already moved the picture. Other changes,
    // such as the edge commands or a value cut by a new range, repaint the whole view.
    if (value == (orientation == Qt::Horizontal ? m_nScrolledX : m_nScrolledY))
        return;
    viewport()->update();
}

void CMirelView::wheelEvent(QWheelEvent* event)
{
    // A notch moves the desktop's wheel lines of text, in view lines; with Shift across.
    const QPoint delta = event->angleDelta();
    // A wheel tilted sideways reports its turn in x alone, and is then taken as movement across
    // even without Shift.
    const int amount = delta.y() != 0 ? delta.y() : delta.x();
    const bool across = (event->modifiers() & Qt::ShiftModifier) || delta.y() == 0;
    if (amount != 0)
        Scroll(across ? Qt::Horizontal : Qt::Vertical, amount > 0 ? SB_LINEUP : SB_LINEDOWN, 0,
               WheelLines(m_nZoom, amount, QApplication::wheelScrollLines()));
    event->accept();
}

void CMirelView::OnScrollCommand(int id)
{
    CRasterImage* active = ActiveImage();
    // Window sizes turned into plane pixels at the present zoom, the unit of the scroll positions.
    const int64_t visibleX = CViewGeometry::VisibleExtent(m_nZoom, viewport()->width());
    const int64_t visibleY = CViewGeometry::VisibleExtent(m_nZoom, viewport()->height());
    int64_t planeX = 0, planeY = 0;
    if (active) {
        const RepeatExtent extent = ExtentOf(*active);
        planeX = extent.bBounded ? extent.nWidth : active->GetWidth();
        planeY = extent.bBounded ? extent.nHeight : active->GetHeight();
    }
    // Edges and corners put the plane's edge at the window's edge; they and the centre are set
    // directly, without the wrap counters.
    auto near = [](int64_t visible) { return visible / 2; };
    // For a plane of 1000 with 400 visible, near gives 200 and shows 0 to 400, and far gives 800
    // and shows 600 to 1000. A plane of 150 in the same window is smaller than half of it, and far
    // answers 0 instead of a negative position.
    auto far = [](int64_t visible, int64_t plane) { return visible / 2 > plane ? 0 : plane - visible / 2; };
    auto setX = [&](int64_t x) { horizontalScrollBar()->setValue(int(x)); };
    auto setY = [&](int64_t y) { verticalScrollBar()->setValue(int(y)); };
    // These targets depend on the plane's size. The left and top edges need just the window's size
    // and work without a layer.
    const bool needsLayer = id == ID_SCROLL_CENTRE || id == ID_EDGE_RIGHT || id == ID_EDGE_BOTTOM ||
                            id == ID_CORNER_BOTTOM_LEFT || id == ID_CORNER_TOP_RIGHT || id == ID_CORNER_BOTTOM_RIGHT;
    if (needsLayer && !active)
        return;
    const int64_t x = horizontalScrollBar()->value();
    const int64_t y = verticalScrollBar()->value();
    switch (id) {
    case ID_KEY_LEFT:
    case ID_KEY_RIGHT:
    case ID_KEY_UP:
    case ID_KEY_DOWN: {
        // With Scroll Lock on the arrow keys turn pages; otherwise they move the mouse pointer by
        // one pixel, for exact pointing.
        const bool pages = CKeyboardIndicators::ScrollLock();
        if (id == ID_KEY_LEFT)
            pages ? OnHScroll(SB_PAGELEFT) : MovePointer(-1, 0);
        else if (id == ID_KEY_RIGHT)
            pages ? OnHScroll(SB_PAGERIGHT) : MovePointer(1, 0);
        else if (id == ID_KEY_UP)
            pages ? OnVScroll(SB_PAGEUP) : MovePointer(0, -1);
        else
            pages ? OnVScroll(SB_PAGEDOWN) : MovePointer(0, 1);
        break;
    }
    case ID_SCROLL_LINE_LEFT: OnHScroll(SB_LINELEFT); break;
    case ID_SCROLL_LINE_RIGHT: OnHScroll(SB_LINERIGHT); break;
    case ID_SCROLL_LINE_UP: OnVScroll(SB_LINEUP); break;
    case ID_SCROLL_LINE_DOWN: OnVScroll(SB_LINEDOWN); break;
    // Sent as a thumb position rather than set directly, so that ComputeScroll applies the plane's
    // limits and wrap to x - 10 as to any other scroll. The ten are plane pixels, whatever the
    // zoom.
    case ID_SCROLL_LEFT_10: OnHScroll(SB_THUMBPOSITION, x - 10); break;
    case ID_SCROLL_RIGHT_10: OnHScroll(SB_THUMBPOSITION, x + 10); break;
    case ID_SCROLL_UP_10: OnVScroll(SB_THUMBPOSITION, y - 10); break;
    case ID_SCROLL_DOWN_10: OnVScroll(SB_THUMBPOSITION, y + 10); break;
    case ID_SCROLL_HOME: OnHScroll(SB_LEFT); break;
    case ID_SCROLL_END: OnHScroll(SB_RIGHT); break;
    case ID_SCROLL_TOP: OnVScroll(SB_TOP); break;
    case ID_SCROLL_BOTTOM: OnVScroll(SB_BOTTOM); break;
    case ID_SCROLL_CENTRE: setX(planeX / 2), setY(planeY / 2); break;
    case ID_EDGE_LEFT: setX(near(visibleX)); break;
    case ID_EDGE_RIGHT: setX(far(visibleX, planeX)); break;
    case ID_EDGE_TOP: setY(near(visibleY)); break;
    case ID_EDGE_BOTTOM: setY(far(visibleY, planeY)); break;
    case ID_CORNER_TOP_LEFT: setX(near(visibleX)), setY(near(visibleY)); break;
    case ID_CORNER_BOTTOM_LEFT: setX(near(visibleX)), setY(far(visibleY, planeY)); break;
    case ID_CORNER_TOP_RIGHT: setX(far(visibleX, planeX)), setY(near(visibleY)); break;
    case ID_CORNER_BOTTOM_RIGHT: setX(far(visibleX, planeX)), setY(far(visibleY, planeY)); break;
    default: break;
    }
}

void CMirelView::MovePointer(int dx, int dy)
{
    const QPoint target = QCursor::pos() + QPoint(dx, dy);
    // A target outside the viewport is dropped, so the keys cannot push the pointer out of the
    // picture.
    if (viewport()->rect().contains(viewport()->mapFromGlobal(target)))
        QCursor::setPos(target);
}

void CMirelView::OnToggleLayerRepeat()
{
    CRasterImage* active = ActiveImage();
    if (!active)
        return;
    // Changes the extent of the plane, so the bars' range is worked out again before the repaint.
    active->m_bRepeatOn = !active->m_bRepeatOn;
    if (CChildFrame* frame = GetParentFrame())
        frame->OnUpdateFrameTitle(true);
    UpdateScrollBars();
    viewport()->update();
}

void CMirelView::OnToggleDocumentRepeat()
{
    CMirelDoc* doc = GetDocument();
    if (!doc)
        return;
    // Each layer's own switch is turned over; they are not brought to a common state. Layers that
    // were on and off become off and on.
    for (CRasterImage* layer : doc->m_layers)
        layer->m_bRepeatOn = !layer->m_bRepeatOn;
    doc->UpdateAllViews(nullptr);
}

void CMirelView::StartPick(int bits)
{
    // Replaces the pick bits and keeps the mouse button bits, which share the same field.
    m_nMode = (m_nMode & ~ViewPickMask) | bits;
    // Only the cursor from before any pick is kept, so that the end of the pick brings it back.
    if (!m_hSavedCursor)
        m_hSavedCursor = viewport()->cursor();
    viewport()->setCursor(EyedropperCursor());
}

void CMirelView::OnPalettePickMode()
{
    CRasterImage* active = theHelper.GetActiveImage();
    // Picking a palette entry needs an image whose pixels are palette indices, here eight bits.
    if (!active || active->GetBitsPerPixel() != 8)
        return;
    // The pick bits already set are passed along, because StartPick would otherwise clear a pick
    // started with Alt.
    StartPick((m_nMode & ViewPickMask) | ViewPalettePick);
}

void CMirelView::EndAltPick()
{
    // Ends any pick, not just the one begun with Alt. The saved cursor is then forgotten, so the
    // next StartPick saves the one in use at that time.
    m_nMode &= ~ViewPickMask;
    if (m_hSavedCursor) {
        viewport()->setCursor(*m_hSavedCursor);
        m_hSavedCursor.reset();
    }
    theApp.m_nAltState = 0;
}

int CMirelView::ViewCommandFor(const QKeyEvent& event) const
{
    // "+" and "-" are characters, whatever keys type them.
    if (event.text() == QStringLiteral("+"))
        return ID_ZOOM_IN;
    if (event.text() == QStringLiteral("-"))
        return ID_ZOOM_OUT;
    // Only keys whose command this view can execute count, and the first match in the table wins.
    // For other keys the answer is 0, and they remain with the menus and the frame.
    const QKeySequence pressed(event.keyCombination());
    for (const AcceleratorResource& key : Accelerators())
        if (HasCommand(key.id) && QKeySequence(QString::fromLatin1(key.keys)) == pressed)
            return key.id;
    return 0;
}

bool CMirelView::event(QEvent* event)
{
    // Keys of the view's commands reach the view first, ahead of the menu bar's mnemonics (Alt+D
    // toggles the repeat rather than opening the Display menu).
    if (event->type() == QEvent::ShortcutOverride && ViewCommandFor(*static_cast<QKeyEvent*>(event)) != 0) {
        // An accepted ShortcutOverride makes Qt deliver the key as an ordinary press, and
        // keyPressEvent then finds the same command through ViewCommandFor.
        event->accept();
        return true;
    }
    return CView::event(event);
}

void CMirelView::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    RunGuarded([&] {
        if (event->key() == Qt::Key_Alt) {
            // A held Alt repeats its press; only the first counts.
            if (event->isAutoRepeat())
                return;
            theApp.m_nAltState = kAltStateHeld;
            // While a mouse button is down, Alt does not start a pick; the held state above is
            // noted all the same.
            if (!(m_nMode & (ViewLeftButton | ViewRightButton)))
                StartPick(ViewAltPick);
            return;
        }
        // Catches an Alt that was pressed while another window had the keyboard.
        if (event->modifiers() & Qt::AltModifier)
            theApp.m_nAltState = kAltStateHeld;
        // Comes before the switch, so an arrow key listed in the accelerator table runs its
        // command, Scroll Lock paging included. The cases below serve keys without an entry there.
        if (const int id = ViewCommandFor(*event)) {
            ExecuteCommand(id);
            return;
        }
        switch (event->key()) {
        case Qt::Key_Left: MovePointer(-1, 0); break;
        case Qt::Key_Right: MovePointer(1, 0); break;
        case Qt::Key_Up: MovePointer(0, -1); break;
        case Qt::Key_Down: MovePointer(0, 1); break;
        case Qt::Key_C: viewport()->update(); break;
        default: break;
        }
    });
}

void CMirelView::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    // A key held down can send repeated releases as well; without this test the pick would end
    // while Alt is still held.
    if (event->isAutoRepeat())
        return;
    RunGuarded([&] {
        if (event->key() == Qt::Key_Alt)
            EndAltPick();
        else if (event->modifiers() & Qt::AltModifier)
            theApp.m_nAltState = 0;
    });
}

void CMirelView::mousePressEvent(QMouseEvent* event)
{
    RunGuarded([&] {
        // Buttons other than the right one count as the left, the middle one included.
        // mouseReleaseEvent sorts them by the same rule, so the bit set here is the one cleared
        // there.
        const bool right = event->button() == Qt::RightButton;
        m_nMode |= right ? ViewRightButton : ViewLeftButton;
        // Alt was let go outside the view: the pick it started ends now.
        if (event->button() != Qt::MiddleButton && theApp.m_nAltState == kAltStateHeld &&
            !(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier))
            EndAltPick();
    });
    CView::mousePressEvent(event);
}

void CMirelView::mouseReleaseEvent(QMouseEvent* event)
{
    m_nMode &= event->button() == Qt::RightButton ? ~ViewRightButton : ~ViewLeftButton;
    CView::mouseReleaseEvent(event);
}

void CMirelView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click sets no button bit; the release after it clears a bit
    // that is clear already.
    event->accept();
}

void CMirelView::mouseMoveEvent(QMouseEvent* event)
{
    // Other views stay silent, as the position shown is worked out with the current view's active
    // image.
    if (theApp.m_pCurrentView == this)
        RunGuarded([&] { ShowCursorPosition(int(event->position().x()), int(event->position().y())); });
    CView::mouseMoveEvent(event);
}

void CMirelView::ShowCursorPosition(int x, int y)
{
    CRasterImage* active = theHelper.GetActiveImage();
    CMainFrame* frame = theApp.m_pMainWnd;
    // A negative pane number means that there is no pane for coordinates to write to.
    if (!active || !frame || !frame->StatusBar() || frame->m_nCoordPane < 0)
        return;
    PlanePoint p;
    Geometry().ClientToPlane(x, y, p, *active, *active);
    const double d = DisplayDpi(*active);
    char text[96];
    // At 300 dpi, plane column 600 reads 600 * 25.4 / 300 = 50.80 mm, 5.080 Cm or 2.000 Inch. Unit
    // 0 and values above 3 show plain pixels.
    switch (theApp.m_nStatusUnit) {
    case 1:
        std::snprintf(text, sizeof text, "%6.2f x %6.2f mm", double(p.x) * 25.4 / d, double(p.y) * 25.4 / d);
        break;
    case 2:
        std::snprintf(text, sizeof text, "%6.3f x %6.3f Cm", double(p.x) * 2.54 / d, double(p.y) * 2.54 / d);
        break;
    case 3:
        std::snprintf(text, sizeof text, "%6.3f x %6.3f Inch", double(p.x) / d, double(p.y) / d);
        break;
    default:
        std::snprintf(text, sizeof text, "%6lld,%6lld Pixel", static_cast<long long>(p.x), static_cast<long long>(p.y));
        break;
    }
    frame->StatusBar()->SetPaneText(frame->m_nCoordPane, QString::fromLatin1(text), true);
}

void CMirelView::timerEvent(QTimerEvent* event)
{
    CView::timerEvent(event);
}

void CMirelView::OnActivateView(bool activate, CView* activated, CView* deactivated)
{
    RunGuarded([&] {
        // The observers are told first, while theApp.m_pCurrentView still names the view from
        // before.
        CMirelDoc::TellViewActivation(*this, activate);
        if (activate) {
            // Activation can come twice in a row; the test keeps a second timer from being started
            // and the first one's number from being lost.
            if (m_nTimer == 0)
                m_nTimer = startTimer(kViewTimerInterval);
            // Read before the current view is replaced. Without a previous view it is null, and
            // the test below then counts the image as new.
            CRasterImage* noted = theApp.m_pCurrentView ? theApp.m_pCurrentView->ActiveImage() : nullptr;
            theApp.m_pCurrentView = this;
            CMirelDoc* doc = GetDocument();
            // The index does not change; the call is made for its notices, which bring the palette
            // grid and the other observers over to this view's image. They also refresh
            // theApp.m_pCurrentView, so that has to be set beforehand.
            if (doc && doc->GetActiveImage() && doc->GetActiveImage() != noted)
                doc->SetActiveLayer(doc->m_nActiveLayer, true);
        } else {
            // A timer number of 0 means none is running, so the repaint happens once per loss of
            // activity.
            if (m_nTimer != 0) {
                killTimer(m_nTimer);
                m_nTimer = 0;
                viewport()->update();
            }
            if (theApp.m_pCurrentView == this)
                theApp.m_pCurrentView = nullptr;
        }
        // The current view is the active pane of the active child frame, or none.
        CView* current = theApp.m_pMainWnd ? theApp.m_pMainWnd->GetActiveView() : nullptr;
        // The main frame has the last word, whatever the order in which one view's loss and
        // another's gain arrive. A view of another class, or no active view, gives null.
        theApp.m_pCurrentView = dynamic_cast<CMirelView*>(current);
        CView::OnActivateView(activate, activated, deactivated);
    });
}

} // namespace corvale
