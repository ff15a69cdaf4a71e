/*
 * Shows the active layer's preview at one widget pixel per preview pixel, and marks on it what the
 * current view displays. Painting asks the application for the view and its active layer afresh,
 * so the dialog keeps no pointer to either. Layer notifications resize it to the new preview. A
 * left press, a drag and the release all pass through ScrollViewTo, which scrolls the view first
 * and then redraws the frame from the view's new position.
 */
#include "app/panels/NavigatorDialog.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "app/GlobalHelper.h"
#include "app/MirelApp.h"
#include "app/MirelDoc.h"
#include "app/MirelView.h"
#include "app/ViewScroll.h"
#include "engine/ErrorReport.h"
#include "engine/RasterImage.h"
#include "resources/app/AppCommands.h"

namespace corvale {

namespace {

const QColor kEmptyColour(0xC0, 0xC0, 0xC0);

// The thumbnail over the preview's own bytes, with the layer's colours.
QImage Thumbnail(const CRasterImage& image)
{
    // The preview must exist; paintEvent checks it before calling. The 24-bit image refers to the
    // preview's memory without copying, so it must be drawn before the preview goes.
    const ImagePreview& p = *image.GetPreview();
    if (p.m_nBits == 24)
        return QImage(p.m_pixels.data(), p.m_nWidth, p.m_nHeight, p.m_nStride, QImage::Format_BGR888);
    QImage thumb(p.m_pixels.data(), p.m_nWidth, p.m_nHeight, p.m_nStride, QImage::Format_Indexed8);
    // Starting from black keeps every index defined when the palette is missing or a 1-bit layer
    // fills just two entries.
    QList<QRgb> colours(256, qRgb(0, 0, 0));
    const int entries = image.GetBitsPerPixel() == 1 ? 2 : 256;
    for (int i = 0; i < entries && image.m_pPalette; ++i)
        colours[i] = qRgb(image.m_pPalette[i].rgbRed, image.m_pPalette[i].rgbGreen, image.m_pPalette[i].rgbBlue);
    thumb.setColorTable(colours);
    return thumb;
}

int64_t FloorMod(int64_t a, int64_t b)
{
    // The remainder takes the sign of a in C++, so it is lifted by b: for a = -30 and b = 100, -30
    // becomes 70. b must be positive.
    const int64_t r = a % b;
    return r < 0 ? r + b : r;
}

} // namespace

int64_t NavigatorPointToImage(int64_t point, int64_t client, int64_t imageSize)
{
    if (client < 1)
        return 0;
    // Held inside the area because a drag can leave the widget. With a client of 200 and an image
    // of 1000, point 50 gives 250.5, cut to 250, and point 300 is held to 199 and gives 995.
    point = std::clamp<int64_t>(point, 0, client - 1);
    return static_cast<int64_t>(std::trunc(double(imageSize) * double(point) / double(client) + 0.5));
}

CNavigatorDialog::CNavigatorDialog(QWidget* parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("dlg172"));
    CMirelDoc::AddObserver(this);
}

CNavigatorDialog::~CNavigatorDialog()
{
    CMirelDoc::RemoveObserver(this);
}

void CNavigatorDialog::OnActiveLayerChanged(CMirelDoc& document)
{
    FitToImage(document.GetActiveImage());
}

void CNavigatorDialog::OnDocumentClosing(CMirelDoc&)
{
    // Only schedules a paint, which then looks up whatever view and layer are current.
    update();
}

void CNavigatorDialog::FitToImage(const CRasterImage* image)
{
    if (!image || !image->GetPreview())
        return;
    resize(image->GetPreview()->m_nWidth, image->GetPreview()->m_nHeight);
    update();
}

void CNavigatorDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CRasterImage* active = theApp.m_pCurrentView ? theHelper.GetActiveImage() : nullptr;
    if (!active || !active->GetPreview()) {
        painter.setPen(Qt::black);
        painter.setBrush(kEmptyColour);
        // The outline pen reaches one pixel past the rectangle, hence the smaller size.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    painter.drawImage(0, 0, Thumbnail(*active));
    DrawViewportFrame(painter);
}

void CNavigatorDialog::DrawViewportFrame(QPainter& painter)
{
    CMirelView* view = theApp.m_pCurrentView;
    CRasterImage* active = view ? theHelper.GetActiveImage() : nullptr;
    // Tested again because this method is public and may be called without paintEvent's check.
    if (!active || !active->GetPreview())
        return;
    const int64_t w = active->GetWidth();
    const int64_t h = active->GetHeight();
    const int64_t pw = active->GetPreview()->m_nWidth;
    const int64_t ph = active->GetPreview()->m_nHeight;
    const int cw = view->viewport()->width();
    const int ch = view->viewport()->height();
    PlanePoint topLeft, bottomRight, centre;
    view->ClientToPlane(0, 0, topLeft, *active);
    view->ClientToPlane(cw, ch, bottomRight, *active);
    view->ClientToPlane(cw / 2, ch / 2, centre, *active);
    // Multiplying before dividing keeps the precision: image x 250 of 1000 on a 200 wide thumbnail
    // gives 50. A view reaching past the image's left or top edge gives a negative corner, held to
    // 0.
    const int64_t x0 = std::max<int64_t>(topLeft.x, 0) * pw / w;
    const int64_t y0 = std::max<int64_t>(topLeft.y, 0) * ph / h;
    // Held to the last image pixel, then to the last thumbnail pixel: a right edge at 1200 becomes
    // 999 and lands on 199.
    const int64_t x1 = std::min(std::min(bottomRight.x, w - 1) * pw / w, pw - 1);
    const int64_t y1 = std::min(std::min(bottomRight.y, h - 1) * ph / h, ph - 1);
    painter.save();
    if (active->m_bRepeatOn) {
        // The centre wrapped into the thumbnail, however many periods the view has passed.
        const int64_t cx = FloorMod(centre.x * pw / w, pw);
        const int64_t cy = FloorMod(centre.y * ph / h, ph);
        painter.setPen(QPen(Qt::red, 1));
        painter.drawLine(QPoint(int(cx), 0), QPoint(int(cx), int(ph)));
        painter.drawLine(QPoint(0, int(cy)), QPoint(int(pw), int(cy)));
    } else {
        // A closed line through the corner pixels, red and 3 wide, then black and 1 wide.
        const QPoint a{int(x0), int(y0)}, b{int(x1), int(y0)}, c{int(x1), int(y1)}, d{int(x0), int(y1)};
        const QPolygon frame(QList<QPoint>{a, b, c, d, a});
        // The wide red line must come first, so that the black one leaves a red rim on both sides.
        painter.setPen(QPen(Qt::red, 3));
        painter.drawPolyline(frame);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawPolyline(frame);
    }
    painter.restore();
}

void CNavigatorDialog::ScrollViewTo(const QPoint& point)
{
    CMirelView* view = theApp.m_pCurrentView;
    CRasterImage* active = view ? theHelper.GetActiveImage() : nullptr;
    if (!active)
        return;
    m_rcClient = rect();
    view->OnHScroll(SB_THUMBTRACK, NavigatorPointToImage(point.x(), m_rcClient.width(), active->GetWidth()));
    view->OnVScroll(SB_THUMBTRACK, NavigatorPointToImage(point.y(), m_rcClient.height(), active->GetHeight()));
    // Draws at once rather than through the event queue, so the frame keeps up with a drag.
    repaint();
    theHelper.InvalidateView(view, true);
}

void CNavigatorDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    update();
    m_bTracking = true;
    RunGuarded([&] { ScrollViewTo(event->position().toPoint()); });
}

void CNavigatorDialog::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bTracking)
        RunGuarded([&] { ScrollViewTo(event->position().toPoint()); });
}

void CNavigatorDialog::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_bTracking)
        return;
    // The last scroll uses the release point, which may differ from the last move.
    RunGuarded([&] { ScrollViewTo(event->position().toPoint()); });
    m_bTracking = false;
}

void CNavigatorDialog::keyPressEvent(QKeyEvent* event)
{
    CMirelView* view = theApp.m_pCurrentView;
    // Keys that produce no text, and every key while there is no view, keep the dialog's own
    // handling.
    if (!view || event->text().isEmpty()) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->text() == QStringLiteral("+")) {
        view->ExecuteCommand(ID_ZOOM_IN);
    } else if (event->text() == QStringLiteral("-")) {
        view->ExecuteCommand(ID_ZOOM_OUT);
    } else {
        // sendEvent delivers before it returns, so a copy on the stack lives long enough.
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                       ushort(event->count()));
        QApplication::sendEvent(view, &copy);
    }
}

} // namespace corvale
