// The tool bar's artwork: every button has its image, drawn afresh at each
// pixel density (sharp on a high-density screen, not a scaled-up small picture).
#include "app_fixture.h"

#include <QImage>
#include <QPixmap>

#include "app/ToolBarArt.h"
#include "resources/app/AppCommands.h"

namespace corvale::test {
namespace {

int CountColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) && qAlpha(image.pixel(x, y)) == 255;
    return n;
}

TEST(ToolBarArt, EveryButtonDrawnAtEachDensity)
{
    TestApplication();
    EXPECT_EQ(ToolBarButtonSize(), QSize(16, 15));
    for (int id : {ID_FILE_OPEN, ID_REPEAT_DISPLAY, ID_SHOW_NAVIGATOR_BUTTON, ID_SHOW_LAYERS_BUTTON, ID_SHOW_PALETTE,
                   ID_CALCULATOR, ID_ABOUT_BUTTON, ID_PRINT}) {
        SCOPED_TRACE(id);
        const QIcon icon = ToolBarIcon(id);
        ASSERT_FALSE(icon.isNull());
        for (qreal scale : {1.0, 2.0, 3.0}) {
            const QPixmap pixmap = icon.pixmap(ToolBarButtonSize(), scale);
            EXPECT_EQ(pixmap.size(), ToolBarButtonSize() * scale);
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaque += qAlpha(image.pixel(x, y)) == 255;
            // Something is drawn, and not over the whole button.
            EXPECT_GT(opaque, 0);
            EXPECT_LT(opaque, image.width() * image.height());
        }
    }
    // The Layers button's middle sheet is a filled area: at twice the density it
    // covers about four times the pixels of its exact colour, as a drawing would,
    // where a scaled-up picture would smear its edges into other colours.
    const QRgb sheet = qRgb(240, 170, 90);
    const QImage one = ToolBarIcon(ID_SHOW_LAYERS_BUTTON).pixmap(ToolBarButtonSize(), 1.0).toImage();
    const QImage two = ToolBarIcon(ID_SHOW_LAYERS_BUTTON).pixmap(ToolBarButtonSize(), 2.0).toImage();
    const int n1 = CountColour(one, sheet), n2 = CountColour(two, sheet);
    ASSERT_GT(n1, 4);
    EXPECT_GE(n2, 3 * n1);
    EXPECT_LE(n2, 6 * n1);
    EXPECT_TRUE(ToolBarIcon(ID_APP_EXIT).isNull());
    EXPECT_FALSE(ProgramIcon().isNull());
}

} // namespace
} // namespace corvale::test
