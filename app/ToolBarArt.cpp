/*
 * Turns a command id into a QIcon whose engine draws the picture afresh for each size, instead of
 * scaling a stored image. QIcon calls the engine's paint or scaledPixmap; paint fits the 16 x 15
 * grid into the target rectangle and DrawArt then draws in grid units. The id is the only state an
 * engine carries. A new picture needs both a case in DrawArt and its id in the list of
 * ToolBarIcon, or the button stays empty.
 */
#include "app/ToolBarArt.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "resources/app/AppCommands.h"

namespace corvale {

namespace {

constexpr int kArtWidth = 16;
constexpr int kArtHeight = 15;
// The program's icon is drawn on the same grid, scaled.
constexpr int kProgramIconId = 0;

const QColor kInk(40, 40, 48);

// Draws one image in grid units (16 x 15); the painter is already scaled.
void DrawArt(QPainter& p, int id, bool disabled)
{
    // Disabled art keeps its shapes but turns to pale greys between 150 and 213: the ink has grey
    // 41 and becomes 150 + 41 / 4 = 160, white becomes 213. A colour that does not pass through
    // here would stay coloured on a disabled button.
    auto colour = [disabled](QColor c) {
        if (!disabled)
            return c;
        const int g = 150 + qGray(c.rgb()) / 4;
        return QColor(g, g, g);
    };
    // The pen is one unit wide and centred on its path, so outlines at .5 coordinates fill whole
    // grid cells and stay crisp at whole scales.
    const QPen outline(colour(kInk), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(outline);
    switch (id) {
    case ID_FILE_OPEN: { // an opening folder
        p.setBrush(colour(QColor(236, 196, 84)));
        QPainterPath back;
        back.moveTo(1.5, 3.5);
        back.lineTo(5.5, 3.5);
        back.lineTo(6.5, 4.5);
        back.lineTo(12.5, 4.5);
        back.lineTo(12.5, 12.5);
        back.lineTo(1.5, 12.5);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(colour(QColor(250, 222, 128)));
        QPainterPath front;
        front.moveTo(1.5, 12.5);
        front.lineTo(4.5, 7.5);
        front.lineTo(15.0, 7.5);
        front.lineTo(12.5, 12.5);
        front.closeSubpath();
        p.drawPath(front);
        break;
    }
    case ID_REPEAT_DISPLAY: { // one motif repeated in a half-drop
        p.setBrush(colour(QColor(70, 140, 220)));
        // Columns 1 and 9 have motifs at rows 1 and 9; columns 5 and 13 have theirs at row 5, half
        // of the 8-unit step lower.
        const QPointF cells[] = {{1, 1}, {9, 1}, {5, 5}, {13, 5}, {1, 9}, {9, 9}};
        for (const QPointF& c : cells)
            p.drawRect(QRectF(c.x() + 0.5, c.y() + 0.5, 4, 4));
        break;
    }
    case ID_SHOW_NAVIGATOR_BUTTON: { // a thumbnail with the shown part framed
        p.setBrush(colour(QColor(200, 225, 200)));
        p.drawRect(QRectF(1.5, 1.5, 13, 12));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour(QColor(210, 40, 40)), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawRect(QRectF(5.5, 4.5, 6, 5));
        break;
    }
    case ID_SHOW_LAYERS_BUTTON: { // three stacked sheets
        const QColor sheets[] = {QColor(120, 180, 240), QColor(240, 170, 90), QColor(250, 250, 250)};
        // Drawn back to front: each sheet lies 2 units further left and down, from (5.5, 1.5) to
        // (1.5, 5.5), and covers part of the one before.
        for (int i = 0; i < 3; ++i) {
            p.setBrush(colour(sheets[i]));
            p.drawRect(QRectF(5.5 - 2 * i, 1.5 + 2 * i, 9, 8));
        }
        break;
    }
    case ID_SHOW_PALETTE: { // a grid of colour cells
        const QColor cells[] = {QColor(220, 50, 50), QColor(240, 200, 40), QColor(60, 170, 80),
                                QColor(50, 120, 220), QColor(160, 70, 200), QColor(30, 30, 30)};
        for (int i = 0; i < 6; ++i) {
            p.setBrush(colour(cells[i]));
            // Three cells to a row: cell 4 is in column 1 of row 1, at (6, 7.5).
            p.drawRect(QRectF(1.5 + (i % 3) * 4.5, 2.5 + (i / 3) * 5, 4, 4));
        }
        break;
    }
    case ID_CALCULATOR: { // a calculator with its display and keys
        p.setBrush(colour(QColor(190, 190, 200)));
        p.drawRect(QRectF(2.5, 0.5, 11, 14));
        p.setBrush(colour(QColor(170, 220, 170)));
        p.drawRect(QRectF(4.5, 2.5, 7, 3));
        // No outline from here on, as a one-unit pen would swell the small keys until they
        // touched.
        p.setPen(Qt::NoPen);
        p.setBrush(colour(kInk));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(4.5 + c * 2.5, 7 + r * 2.3, 1.6, 1.4));
        break;
    }
    case ID_ABOUT_BUTTON: { // "i" in a circle
        p.setBrush(colour(QColor(60, 110, 200)));
        p.drawEllipse(QRectF(1.5, 1, 13, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(colour(Qt::white));
        p.drawRect(QRectF(7, 6.5, 2, 5));
        p.drawRect(QRectF(7, 3.5, 2, 2));
        break;
    }
    case ID_PRINT: { // a wide-format printer with a printed sheet
        p.setBrush(colour(QColor(250, 250, 250)));
        p.drawRect(QRectF(4.5, 0.5, 7, 5));
        p.setBrush(colour(QColor(150, 150, 160)));
        p.drawRect(QRectF(0.5, 5.5, 15, 5));
        p.setBrush(colour(QColor(250, 250, 250)));
        p.drawRect(QRectF(3.5, 10.5, 9, 4));
        p.setPen(QPen(colour(QColor(40, 170, 220)), 1.0));
        p.drawLine(QPointF(5, 12.5), QPointF(11, 12.5));
        p.setPen(Qt::NoPen);
        p.setBrush(colour(QColor(80, 200, 80)));
        p.drawRect(QRectF(12.5, 7, 2, 1.5));
        break;
    }
    case kProgramIconId: { // a layered swatch with a repeat
        p.setBrush(colour(QColor(40, 90, 170)));
        p.drawRect(QRectF(0.5, 0.5, 15, 14));
        p.setPen(Qt::NoPen);
        const QColor inks[] = {QColor(0, 170, 230), QColor(230, 0, 130), QColor(250, 220, 0)};
        // The middle disc sits 3 units lower: (2, 3), (6, 6), (10, 3).
        for (int i = 0; i < 3; ++i) {
            p.setBrush(colour(inks[i]));
            p.drawEllipse(QRectF(2 + i * 4, 3 + (i % 2) * 3, 5, 5));
        }
        break;
    }
    default:
        break;
    }
}

// Paints the art at the size asked, so every pixel density gets its own sharp image.
class CArtEngine : public QIconEngine {
public:
    explicit CArtEngine(int id) : m_nId(id) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // DrawArt changes pen and brush without putting them back, so the painter's state is saved
        // around it.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        // Whole grid units per device pixel where the size allows, centred.
        const qreal scale = std::min(rect.width() / qreal(kArtWidth), rect.height() / qreal(kArtHeight));
        // A 32 x 32 rectangle gives a scale of 2, so the art is 32 x 30 and starts 1 pixel down.
        painter->translate(rect.x() + (rect.width() - kArtWidth * scale) / 2,
                           rect.y() + (rect.height() - kArtHeight * scale) / 2);
        painter->scale(scale, scale);
        DrawArt(*painter, m_nId, mode == QIcon::Disabled);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // Qt asks with the size in device pixels already and the density it is for.
    QPixmap scaledPixmap(const QSize& device, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        QPixmap pixmap(device);
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is changed and returned.
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(0, 0), device), mode, state);
        }
        // Set after painting, so that the art is laid out in device pixels; 32 x 30 at density 2
        // then shows as 16 x 15.
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    QIconEngine* clone() const override { return new CArtEngine(m_nId); }

private:
    int m_nId;
};

} // namespace

QSize ToolBarButtonSize()
{
    return QSize(kArtWidth, kArtHeight);
}

QIcon ToolBarIcon(int id)
{
    switch (id) {
    case ID_FILE_OPEN:
    case ID_REPEAT_DISPLAY:
    case ID_SHOW_NAVIGATOR_BUTTON:
    case ID_SHOW_LAYERS_BUTTON:
    case ID_SHOW_PALETTE:
    case ID_CALCULATOR:
    case ID_ABOUT_BUTTON:
    case ID_PRINT:
        // QIcon takes ownership of the engine.
        return QIcon(new CArtEngine(id));
    default:
        return QIcon();
    }
}

QIcon ProgramIcon()
{
    return QIcon(new CArtEngine(kProgramIconId));
}

} // namespace corvale
