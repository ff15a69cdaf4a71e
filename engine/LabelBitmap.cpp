/*
 * Turns a text into a label bitmap in three steps: line breaks become blanks, the installed
 * rasterizer measures and draws the line in rows, and Transpose turns the rows into columns. The
 * rasterizer is one pointer shared by all the functions here and never deleted by them, so it must
 * stay alive while installed. While it is null, measuring or rendering a non-empty text answers
 * false.
 */
#include "engine/LabelBitmap.h"

#include <new>

#include "platform/Exceptions.h"

namespace corvale {

namespace {

ILabelRasterizer* theLabelRasterizer = nullptr;

// Measuring and drawing see the same single line.
std::string OneLine(const std::string& text)
{
    std::string line = text;
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    return line;
}

// Height and width are written only on success; a negative extent counts as failure.
bool Measure(const std::string& line, int& height, int& width)
{
    if (theLabelRasterizer == nullptr)
        return false;
    int w = 0, h = 0;
    if (!theLabelRasterizer->MeasureText(line, w, h) || w < 0 || h < 0)
        return false;
    height = h;
    width = w;
    return true;
}

// Rows (top row first, packed) to columns (bottom row first, packed); sizes in
// size_t so that no product of width and height overflows.
bool Transpose(const std::vector<uint8_t>& rows, size_t stride, int width, int height,
               std::vector<uint8_t>& bitmap)
{
    const auto w = static_cast<size_t>(width);
    const auto h = static_cast<size_t>(height);
    // Dividing the size by h, instead of multiplying h by stride, keeps a huge stride from
    // overflowing the check that all rows are present.
    if (stride < (w + 7) / 8 || (h != 0 && rows.size() / h < stride))
        return false;
    const size_t column = (h + 7) / 8;
    std::vector<uint8_t> out(w * column, 0);
    for (size_t r = 0; r < h; ++r) {
        const uint8_t* row = rows.data() + r * stride;
        // With h = 10 a column has 2 bytes; the top row, r = 0, gets j = 9, which is bit 0x40 of
        // byte 1.
        const size_t j = h - 1 - r; // position in the column, from the bottom
        const auto bit = static_cast<uint8_t>(0x80 >> (j & 7));
        uint8_t* target = out.data() + j / 8;
        for (size_t x = 0; x < w; ++x)
            if (row[x >> 3] & (0x80 >> (x & 7)))
                target[x * column] |= bit;
    }
    bitmap.swap(out);
    return true;
}

} // namespace

void SetLabelRasterizer(ILabelRasterizer* rasterizer)
{
    theLabelRasterizer = rasterizer;
}

ILabelRasterizer* LabelRasterizer()
{
    return theLabelRasterizer;
}

bool MeasureLabelText(const std::string& text, int& height, int& width)
{
    height = 0;
    width = 0;
    if (text.empty())
        return true;
    try {
        return Measure(OneLine(text), height, width);
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    height = 0;
    width = 0;
    return false;
}

bool RenderLabelBits(const std::string& text, std::vector<uint8_t>& bitmap, int& height, int& width)
{
    bitmap = {};
    height = 0;
    width = 0;
    if (text.empty())
        return true;
    try {
        const std::string line = OneLine(text);
        int h = 0, w = 0;
        std::vector<uint8_t> rows;
        size_t stride = 0;
        // Measure must come first, since it turns away a null rasterizer before DrawText is called
        // through the pointer.
        if (Measure(line, h, w) && theLabelRasterizer->DrawText(line, w, h, rows, stride) &&
            Transpose(rows, stride, w, h, bitmap)) {
            height = h;
            width = w;
            return true;
        }
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    bitmap = {};
    return false;
}

} // namespace corvale
