/*
 * Checks how a text becomes a label bitmap stored column by column, using a rasterizer whose
 * pixels follow from a formula. The fixture registers that rasterizer before each test and takes
 * it out afterwards. A test sets the size to claim or the failure to play, then calls
 * RenderLabelBits and MeasureLabelText, which reach the rasterizer's MeasureText and DrawText. The
 * results are compared with the same formula, and the recorded calls show which texts arrived.
 */
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/LabelBitmap.h"
#include "platform/Exceptions.h"

using namespace corvale;

namespace {

// Each character is a cell of kCell columns with a pattern of its own; rows
// are padded to 16 bits, as a screen bitmap would be.
class CTestRasterizer : public ILabelRasterizer {
public:
    static constexpr int kCell = 5;

    // For 'A', 65 * 31 = 2015 leaves 2 at (0, 0), a blank pixel, while (1, 0) adds 7 and 2022
    // divides by 3, a set one. x must stay below kCell times the text length.
    static bool Pixel(const std::string& text, int x, int y)
    {
        const int c = static_cast<unsigned char>(text[static_cast<size_t>(x / kCell)]);
        return (c * 31 + (x % kCell) * 7 + y * 13) % 3 == 0;
    }

    // The call is recorded before a failure is played, so failed attempts count too. A failure
    // leaves width and height as they were.
    bool MeasureText(const std::string& text, int& width, int& height) override
    {
        measured.push_back(text);
        if (fail == Fail::Measure)
            return false;
        width = claimWidth >= 0 ? claimWidth : kCell * static_cast<int>(text.size());
        height = claimHeight;
        return true;
    }

    bool DrawText(const std::string& text, int width, int height, std::vector<uint8_t>& rows,
                  size_t& stride) override
    {
        drawn.push_back(text);
        if (fail == Fail::Draw)
            return false;
        if (fail == Fail::ThrowFile)
            throw CFileException(CFileException::generic, "font");
        if (fail == Fail::ThrowMemory)
            throw std::bad_alloc();
        // Rounds up to whole 16-bit words: 20 columns give 35 / 16 = 2 words, or 4 bytes.
        stride = (static_cast<size_t>(width) + 15) / 16 * 2;
        // Claims success with only 16 bytes, so a caller that trusts the claimed size would read
        // past the end.
        if (fail == Fail::ShortRows) {
            rows.assign(16, 0xFF);
            return true;
        }
        rows.assign(stride * static_cast<size_t>(height), 0);
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the second byte of its row.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Pixel(text, x, y))
                    rows[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] |=
                        static_cast<uint8_t>(0x80 >> (x % 8));
        return true;
    }

    enum class Fail { None, Measure, Draw, ThrowFile, ThrowMemory, ShortRows } fail = Fail::None;
    // A negative width means kCell columns per character; the height is passed on as it is, even
    // when negative.
    int claimWidth = -1;
    int claimHeight = 13;
    std::vector<std::string> measured, drawn;
};

// Only a pointer is registered, so TearDown has to clear it before the rasterizer goes away with
// the fixture.
class Label : public ::testing::Test {
protected:
    void SetUp() override { SetLabelRasterizer(&rasterizer); }
    void TearDown() override { SetLabelRasterizer(nullptr); }
    CTestRasterizer rasterizer;
};

} // namespace

TEST_F(Label, ColumnsHoldTheTextFromTheBottomUp)
{
    // The heights lie on and around the byte limits of a column, where the padding changes.
    for (int h : {1, 7, 8, 13, 16, 17}) {
        rasterizer.claimHeight = h;
        const std::string text = "Ab%9";
        // Old content and sizes of -1 show whether the call really replaces them.
        std::vector<uint8_t> bitmap(3, 0xEE);
        int height = -1, width = -1;
        ASSERT_TRUE(RenderLabelBits(text, bitmap, height, width)) << h;
        const int w = CTestRasterizer::kCell * 4;
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        const size_t column = (static_cast<size_t>(h) + 7) / 8;
        ASSERT_EQ(bitmap.size(), static_cast<size_t>(w) * column) << h;
        // Every bit of every column, padding included.
        for (int i = 0; i < w; ++i) {
            for (size_t j = 0; j < column * 8; ++j) {
                const bool bit = (bitmap[static_cast<size_t>(i) * column + j / 8] >> (7 - j % 8)) & 1;
                // Bit 0 is the bottom row. With h = 13 a column takes 2 bytes, bit 0 is row 12,
                // bit 12 is row 0, and bits 13 to 15 must be clear.
                const bool expect = j < static_cast<size_t>(h) &&
                                    CTestRasterizer::Pixel(text, i, h - 1 - static_cast<int>(j));
                ASSERT_EQ(bit, expect) << "h " << h << " column " << i << " bit " << j;
            }
        }
        int mh = -1, mw = -1;
        EXPECT_TRUE(MeasureLabelText(text, mh, mw));
        EXPECT_EQ(mh, h);
        EXPECT_EQ(mw, w);
    }
}

TEST_F(Label, EmptyTextAndSingleLine)
{
    std::vector<uint8_t> bitmap(5, 1);
    int height = 9, width = 9;
    EXPECT_TRUE(RenderLabelBits("", bitmap, height, width));
    EXPECT_TRUE(bitmap.empty());
    EXPECT_EQ(height, 0);
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(MeasureLabelText("", height, width));
    EXPECT_EQ(height, 0);
    EXPECT_EQ(width, 0);
    // Empty text succeeds without asking the rasterizer. This has to be checked before the calls
    // below add to the record.
    EXPECT_TRUE(rasterizer.measured.empty());

    // Line breaks are set as blanks, the same for measuring and drawing.
    EXPECT_TRUE(MeasureLabelText("A\nB\r\nC", height, width));
    EXPECT_TRUE(RenderLabelBits("A\nB\r\nC", bitmap, height, width));
    // The \r and \n each become a blank, hence two between B and C. Measuring and rendering ask
    // for the size once each, but only rendering draws.
    EXPECT_EQ(rasterizer.measured, (std::vector<std::string>{"A B  C", "A B  C"}));
    EXPECT_EQ(rasterizer.drawn, (std::vector<std::string>{"A B  C"}));
    EXPECT_EQ(width, CTestRasterizer::kCell * 6);
}

TEST_F(Label, FailuresGiveFalseAndNoBitmap)
{
    using Fail = CTestRasterizer::Fail;
    // Measuring never draws, so failures while drawing leave measureOk true. The claimed 200000 x
    // 200000 would need 200000 columns of 25000 bytes, or 5000000000. A height of -3 is refused by
    // both calls even though MeasureText reports success.
    const struct {
        Fail fail;
        int claimWidth;
        int claimHeight;
        bool measureOk;
    } cases[] = {
        {Fail::Measure, -1, 13, false},
        {Fail::Draw, -1, 13, true},
        {Fail::ThrowFile, -1, 13, true},
        {Fail::ThrowMemory, -1, 13, true},
        // A size whose buffer does not fit 32 bits, with too few rows behind it.
        {Fail::ShortRows, 200000, 200000, true},
        {Fail::None, -1, -3, false},
    };
    for (const auto& c : cases) {
        rasterizer.fail = c.fail;
        rasterizer.claimWidth = c.claimWidth;
        rasterizer.claimHeight = c.claimHeight;
        std::vector<uint8_t> bitmap(4, 0xAA);
        int height = 1, width = 1;
        EXPECT_FALSE(RenderLabelBits("label", bitmap, height, width)) << int(c.fail);
        EXPECT_TRUE(bitmap.empty());
        EXPECT_EQ(height, 0);
        EXPECT_EQ(width, 0);
        height = width = 1;
        EXPECT_EQ(MeasureLabelText("label", height, width), c.measureOk) << int(c.fail);
        if (!c.measureOk) {
            EXPECT_EQ(height, 0);
            EXPECT_EQ(width, 0);
        }
    }

    // With no rasterizer registered, both calls must fail, and rendering still empties the bitmap.
    SetLabelRasterizer(nullptr);
    std::vector<uint8_t> bitmap(4, 0xAA);
    int height = 1, width = 1;
    EXPECT_FALSE(RenderLabelBits("label", bitmap, height, width));
    EXPECT_TRUE(bitmap.empty());
    EXPECT_FALSE(MeasureLabelText("label", height, width));
}
