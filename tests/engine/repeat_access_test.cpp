// Reading and writing images through the repeat plane, against the independent plane model and a
// shadow array of every image pixel. Tiles are tiny so that pieces cross tile edges and interleaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/RasterImage.h"
#include "engine/RepeatMap.h"
#include "repeat_reference.h"

namespace corvale {
namespace {

namespace ref = repeat_reference;

// One image layout to test with: size, depth in bits, the arguments AllocateTiles takes for
// interleave and tile size, and the repeat shift as the fraction num/den. The buffers used with it
// hold 3 bytes a pixel at 24 bits and one byte a pixel at 8 or 1 bit.
struct Motif {
    int width, height, bits, interleave, tileWidth, tileHeight, num, den;
};

// Covers all three depths, square and non-square images, and the single pixel. Apart from the 1x1
// image, no tile size divides both image sides, so pieces also end in partly used tiles: a width
// of 5 with tiles 2 wide leaves one column in the third tile.
const Motif kMotifs[] = {
    {5, 5, 24, 2, 2, 2, 1, 3}, {6, 6, 8, 1, 4, 3, 2, 5}, {7, 7, 1, 3, 3, 2, 1, 2},
    {4, 7, 24, 1, 3, 3, 1, 3}, {7, 3, 8, 2, 5, 2, 3, 4}, {1, 1, 24, 1, 1, 1, 1, 2},
};

// An image whose pixel values are (as far as the depth allows) unique, with its shadow.
struct Fixture {
    Motif m;
    std::unique_ptr<CRasterImage> image = std::make_unique<CRasterImage>();
    // Row by row, pixel (x, y) at y * width + x, one value per entry whatever the depth.
    // ModelWrite keeps it in step with the writes under test.
    std::vector<uint32_t> shadow;

    // The repeat settings go onto the image, while the pixels are put by image coordinates through
    // PutPixel, so filling does not depend on the repeat code under test.
    explicit Fixture(const Motif& motif, int mode = 0, bool on = false) : m(motif)
    {
        image->AllocateTiles(m.width, m.height, m.bits, m.interleave, m.tileWidth, m.tileHeight);
        image->m_nRepeatMode = mode;
        image->m_bRepeatOn = on ? 1 : 0;
        image->m_nRepeatShiftNum = m.num;
        image->m_nRepeatShiftDen = m.den;
        shadow.resize(size_t(m.width) * m.height);
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                const uint32_t i = uint32_t(y * m.width + x);
                // The factors 0x010305 and 37 are odd, so values do not recur before the depth is
                // used up: at 24 bits pixel 0 is 0x0A0B0C and pixel 1 is 0x0B0E11, and at 8 bits
                // values recur after 256 pixels. At one bit the pattern is 1, 1, 0, 0, repeated.
                const uint32_t v = m.bits == 24  ? (i * 0x010305u + 0x0A0B0Cu) & 0xFFFFFF
                                   : m.bits == 8 ? (i * 37 + 11) & 0xFF
                                                 : (i * 7 + 3) / 2 % 2;
                image->PutPixel(v, x, y);
                shadow[i] = v;
            }
        }
    }
    int Bytes() const { return m.bits == 24 ? 3 : 1; }
    int Mode() const { return image->m_nRepeatMode; }
    bool On() const { return image->m_bRepeatOn != 0; }
    // Gives the image pixel shown at a plane point, x first, or nothing where the plane shows
    // none. Mode and on/off are read back from the image but the shift comes from the motif, so a
    // test that changed the shift on the image alone would leave the model behind.
    std::optional<ref::Pixel> Map(int64_t x, int64_t y) const
    {
        return ref::Map(Mode(), On(), m.width, m.height, m.num, m.den, x, y);
    }
    // Tests the plane's extent only, which is a separate question from whether Map finds a pixel
    // there. No extent means an endless plane, where every point is inside; otherwise the right
    // and bottom limits are exclusive.
    bool InPlane(int64_t x, int64_t y) const
    {
        const auto e = ref::Extent(Mode(), On(), m.width, m.height);
        return !e || (x >= 0 && y >= 0 && x < e->first && y < e->second);
    }
    // The model's value at a plane point; outside pieces read as 0.
    uint32_t Expected(int64_t x, int64_t y) const
    {
        const auto p = Map(x, y);
        return p ? shadow[size_t(p->second * m.width + p->first)] : 0;
    }
    // Stores pixel i low byte first, so 0x0A0B0C becomes 0C, 0B, 0A, which is the B, G, R order of
    // the image buffers. One-byte depths keep only the low byte of v.
    void Put(std::vector<uint8_t>& bytes, size_t i, uint32_t v) const
    {
        for (int b = 0; b < Bytes(); ++b)
            bytes[i * Bytes() + b] = uint8_t(v >> (8 * b));
    }
    uint32_t At(const std::vector<uint8_t>& bytes, size_t i) const
    {
        uint32_t v = 0;
        // The byte is widened to uint32_t before the shift, so the value is assembled in unsigned
        // arithmetic. This undoes Put.
        for (int b = 0; b < Bytes(); ++b)
            v |= uint32_t(bytes[i * Bytes() + b]) << (8 * b);
        return v;
    }
    // Writes through the model: every plane point that shows an image pixel, in order.
    void ModelWrite(int64_t x, int64_t y, uint32_t v, bool clipped)
    {
        // Clipped writes stop at the plane's extent; for unclipped ones Map alone decides whether
        // a pixel is hit.
        if (clipped && !InPlane(x, y))
            return;
        // At one bit any nonzero low byte sets the pixel, so 0x80 stores 1. At other depths v is
        // stored as given and must already fit the depth, or the comparison with GetPixel would
        // fail. When several plane points show the same pixel, the last write wins.
        if (const auto p = Map(x, y))
            shadow[size_t(p->second * m.width + p->first)] = m.bits == 1 ? (v & 0xFF ? 1 : 0) : v;
    }
    // ASSERT_EQ leaves only this method on a mismatch, so a caller that loops has to check
    // HasFatalFailure itself.
    void ExpectImageMatchesShadow(const char* what) const
    {
        for (int y = 0; y < m.height; ++y) {
            for (int x = 0; x < m.width; ++x) {
                uint32_t v = 0;
                image->GetPixel(v, x, y);
                ASSERT_EQ(v, shadow[size_t(y * m.width + x)]) << what << " pixel " << x << "," << y;
            }
        }
    }
};

// The whole plane and a wide border around it, every mode, repeat on and off, read as rectangles.
TEST(RepeatAccess, RectanglesOfEveryModeMatchTheModel)
{
    for (const Motif& motif : kMotifs) {
        // Mode 21 is one past the last mode that has a name, so the model and the reader must also
        // agree on a mode number out of range.
        for (int mode = 0; mode <= 21; ++mode) {
            for (bool on : {false, true}) {
                const Fixture f(motif, mode, on);
                // The rectangle runs from -2 * width - 1 to 3 * width inclusive, and likewise in
                // height. For a width of 5 that is -11 to 15, 27 columns.
                const int x0 = -2 * motif.width - 1;
                const int y0 = -2 * motif.height - 1;
                const int w = 5 * motif.width + 2;
                const int h = 5 * motif.height + 2;
                // Points that show no pixel are expected to read 0, so the 0xEE prefill exposes a
                // reader that skips them instead of writing zeros.
                std::vector<uint8_t> buffer(size_t(w) * h * f.Bytes(), 0xEE);
                // The return value is the row after the last one read: for a height of 5, y0 is
                // -11, h is 27 and the result is 16.
                EXPECT_EQ(GetRectRepeat(*f.image, x0, y0, w, h, buffer.data()), y0 + h);
                for (int r = 0; r < h; ++r) {
                    for (int c = 0; c < w; ++c) {
                        ASSERT_EQ(f.At(buffer, size_t(r) * w + c), f.Expected(x0 + c, y0 + r))
                            << motif.width << "x" << motif.height << "x" << motif.bits << " mode " << mode
                            << " on " << on << " at " << x0 + c << "," << y0 + r;
                    }
                }
            }
        }
    }
}

// Random spans against MapRepeat and GetPixel, one pixel at a time.
TEST(RepeatAccess, SpansMatchPixelByPixelMapping)
{
    // The fixed seed gives the same spans on each run, so the mode and span printed by a failure
    // can be reproduced.
    std::mt19937 rng(7);
    for (const Motif& motif : kMotifs) {
        for (int mode = 0; mode <= 20; ++mode) {
            const Fixture f(motif, mode, true);
            for (int n = 0; n < 40; ++n) {
                // The cast to int comes before the subtraction; in the generator's unsigned type a
                // negative start would wrap. For a width of 5, x lies in -10 to 19.
                const int x = int(rng() % (6 * motif.width)) - 2 * motif.width;
                const int y = int(rng() % (6 * motif.height)) - 2 * motif.height;
                const int count = 1 + int(rng() % (4 * motif.width));
                std::vector<uint8_t> buffer(size_t(count) * f.Bytes());
                GetRowRepeat(*f.image, x, y, count, buffer.data());
                for (int i = 0; i < count; ++i) {
                    // MapRepeat replaces the plane coordinates with image coordinates in place, so
                    // each pixel starts from fresh copies. If the point is outside, v stays 0,
                    // which is what the span must hold there.
                    int32_t px = x + i;
                    int32_t py = y;
                    uint32_t v = 0;
                    if (MapRepeat(*f.image, px, py) != RepeatOutside)
                        f.image->GetPixel(v, px, py);
                    ASSERT_EQ(f.At(buffer, size_t(i)), v)
                        << "mode " << mode << " span " << x << "," << y << "," << count << " pixel " << i;
                }
            }
        }
    }
}

// Random writes of every kind; after each, every image pixel agrees with the model's shadow, so no
// write lands where the plane does not show it (non-square rotations included).
TEST(RepeatAccess, WritesOfEveryKindMatchTheModel)
{
    std::mt19937 rng(11);
    for (const Motif& motif : kMotifs) {
        for (int mode = 0; mode <= 20; ++mode) {
            // Repeat is off for modes 3, 7, 11, 15 and 19 and on for the others, so both states
            // are written through without doubling the run.
            Fixture f(motif, mode, mode % 4 != 3);
            const int pw = 2 * motif.width;
            const int ph = 2 * motif.height;
            for (int n = 0; n < 24; ++n) {
                const int x = int(rng() % (3 * pw)) - pw;
                const int y = int(rng() % (3 * ph)) - ph;
                const int w = 1 + int(rng() % (2 * pw));
                const int h = 1 + int(rng() % 3);
                // Masked to the depth because ModelWrite stores 8-bit and 24-bit values unchanged.
                const uint32_t value = rng() & (motif.bits == 24 ? 0xFFFFFF : motif.bits == 8 ? 0xFF : 1);
                std::vector<uint8_t> buffer(size_t(w) * h * f.Bytes());
                for (size_t i = 0; i < size_t(w) * h; ++i)
                    f.Put(buffer, i, rng() & 0xFFFFFF);
                // The put calls may reverse mirrored pieces of the buffer they are given, so the
                // model has to read from a copy taken before the call.
                const std::vector<uint8_t> given = buffer;
                // The 24 rounds run each kind at least three times. Kind 5 falls on n = 5, 12 and
                // 19, of which the odd ones fill unclipped and 12 fills clipped.
                const int kind = n % 7;
                switch (kind) {
                case 0:
                    PutRowRepeat(*f.image, x, y, w, buffer.data());
                    break;
                case 1:
                    PutRowRepeatClipped(*f.image, x, y, w, buffer.data());
                    break;
                case 2:
                    FillRowRepeat(*f.image, x, y, w, value);
                    break;
                case 3:
                    PutRectRepeat(*f.image, x, y, w, h, buffer.data());
                    break;
                case 4:
                    PutRectRepeatClipped(*f.image, x, y, w, h, buffer.data());
                    break;
                case 5:
                    (n % 2 ? FillRectRepeat : FillRectRepeatClipped)(*f.image, x, y, w, h, value);
                    break;
                default: {
                    // The result tells whether the point shows a pixel: 0 if one was written, -1
                    // if there was none.
                    const int result = PutPixelRepeat(*f.image, x, y, value);
                    EXPECT_EQ(result, f.Map(x, y) ? 0 : -1);
                    break;
                }
                }
                const bool clipped = kind == 1 || kind == 4 || (kind == 5 && n % 2 == 0);
                // Row and single-pixel calls touch one row whatever h was drawn; only the
                // rectangle kinds use it.
                const int rows = (kind == 0 || kind == 1 || kind == 2) ? 1 : kind == 6 ? 1 : h;
                const int cols = kind == 6 ? 1 : w;
                // The replay goes row by row and left to right. The order matters where a span
                // passes the same image pixel more than once, since the last value written must be
                // the one that remains.
                for (int r = 0; r < rows; ++r) {
                    for (int c = 0; c < cols; ++c) {
                        const bool fill = kind == 2 || kind == 5 || kind == 6;
                        f.ModelWrite(x + c, y + r, fill ? value : f.At(given, size_t(r) * w + c), clipped);
                    }
                }
                // The shadow carries over from round to round, so checking the whole image after
                // each write pins a stray pixel to the call that caused it.
                f.ExpectImageMatchesShadow("write");
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

// The clipped and filling reads: what lies outside the plane gets the fill, the rest the model's pixel.
TEST(RepeatAccess, ClippedAndFillingReadsMatchTheModel)
{
    std::mt19937 rng(5);
    for (const Motif& motif : kMotifs) {
        for (int mode : {0, 1, 3, 4, 6, 11, 13, 18}) {
            const Fixture f(motif, mode, true);
            const auto extent = ref::Extent(mode, true, motif.width, motif.height);
            for (int n = 0; n < 30; ++n) {
                const int x = int(rng() % (5 * motif.width)) - 2 * motif.width;
                const int y = int(rng() % (5 * motif.height)) - 2 * motif.height;
                const int w = 1 + int(rng() % (4 * motif.width));
                const int h = 1 + int(rng() % 4);
                // The three bytes of the 24-bit fill differ, so a swapped byte order would show.
                const uint32_t fill = f.m.bits == 24 ? 0x123456 : 0x5A;
                auto outside = [&](int64_t px, int64_t py) { return !f.InPlane(px, py); };

                std::vector<uint8_t> row(size_t(w) * f.Bytes(), 0);
                // Counts the columns inside the plane. The filling read returns this number and
                // the clipped read leaves it in its count argument.
                int inside = 0;
                for (int c = 0; c < w; ++c)
                    inside += outside(x + c, y) ? 0 : 1;
                EXPECT_EQ(GetRowRepeatFill(*f.image, x, y, w, row.data(), fill), inside);
                for (int c = 0; c < w; ++c)
                    ASSERT_EQ(f.At(row, size_t(c)), outside(x + c, y) ? fill : f.Expected(x + c, y));

                // The clipped read narrows cx and cc to the part inside the plane and packs those
                // pixels from the start of the buffer. In a plane 10 wide, x = -3 with w = 8
                // becomes cx = 0 and cc = 5.
                int32_t cx = x, cc = w;
                std::vector<uint8_t> clippedRow(size_t(w) * f.Bytes(), 0);
                GetRowRepeatClipped(*f.image, cx, y, cc, clippedRow.data());
                EXPECT_EQ(cc, inside);
                for (int c = 0; c < cc; ++c)
                    ASSERT_EQ(f.At(clippedRow, size_t(c)), f.Expected(cx + c, y));

                std::vector<uint8_t> rect(size_t(w) * h * f.Bytes(), 0);
                // The rectangle's fill is one byte repeated over the pixel, 0xA5A5A5 at 24 bits,
                // unlike the row's fill, which is a whole pixel value.
                GetRectRepeatFill(*f.image, x, y, w, h, rect.data(), 0xA5);
                for (int r = 0; r < h; ++r) {
                    for (int c = 0; c < w; ++c) {
                        const uint32_t expected = outside(x + c, y + r) ? (f.Bytes() == 3 ? 0xA5A5A5 : 0xA5)
                                                                        : f.Expected(x + c, y + r);
                        ASSERT_EQ(f.At(rect, size_t(r) * w + c), expected);
                    }
                }

                int32_t rx = x, ry = y, rw = w, rh = h;
                std::vector<uint8_t> packed(size_t(w) * h * f.Bytes(), 0);
                GetRectRepeatClipped(*f.image, rx, ry, rw, rh, packed.data());
                // An endless plane has no edges to work out an expected rectangle from; there only
                // the pixels are compared, in the loop below.
                if (extent) {
                    const int64_t x1 = std::max<int64_t>(x, 0), x2 = std::min<int64_t>(x + w, extent->first);
                    const int64_t y1 = std::max<int64_t>(y, 0), y2 = std::min<int64_t>(y + h, extent->second);
                    // When the rectangle misses the plane in either direction both sizes must come
                    // back 0, even if the other direction overlaps.
                    if (x1 >= x2 || y1 >= y2) {
                        EXPECT_EQ(rw, 0);
                        EXPECT_EQ(rh, 0);
                        continue;
                    }
                    EXPECT_EQ(std::vector<int64_t>({rx, ry, rw, rh}),
                              std::vector<int64_t>({x1, y1, x2 - x1, y2 - y1}));
                }
                // Rows are packed at the narrowed width, so row r starts at pixel r * rw, not r *
                // w.
                for (int r = 0; r < rh; ++r) {
                    for (int c = 0; c < rw; ++c)
                        ASSERT_EQ(f.At(packed, size_t(r) * rw + c), f.Expected(rx + c, ry + r));
                }
            }
        }
    }
}

// Sampled reads give what a whole read gives at the sampled places, also from tiles never stored.
// The fixture's image afresh with only the pixels where stored(x, y) written; tiles that get none of
// them are never stored and read blank.
template <class Stored> CRasterImage& StoreOnly(Fixture& f, Stored stored)
{
    // The shadow keeps the values of pixels left unwritten here, so it no longer describes the
    // image afterwards. Tests that use this compare sampled reads with whole reads instead of with
    // Expected.
    const Motif& m = f.m;
    CRasterImage& image = *f.image;
    image.AllocateTiles(m.width, m.height, m.bits, m.interleave, m.tileWidth, m.tileHeight);
    for (int y = 0; y < m.height; ++y) {
        for (int x = 0; x < m.width; ++x) {
            if (stored(x, y))
                image.PutPixel(f.shadow[size_t(y * m.width + x)], x, y);
        }
    }
    return image;
}

// Each span is read twice through the same CRepeatAccess, once whole and once only at chosen
// offsets, and sample i must equal the whole span's pixel at offsets[i].
TEST(RepeatAccess, SamplesMatchWholeSpans)
{
    std::mt19937 rng(13);
    for (const Motif& motif : kMotifs) {
        for (int mode = 0; mode <= 20; ++mode) {
            Fixture f(motif, mode, true);
            // Tiles right of the first tile column are never stored and read blank.
            CRasterImage& partial = StoreOnly(f, [&](int x, int) { return x < motif.tileWidth; });
            // Created after StoreOnly has allocated the tiles again, then kept for all 20 spans of
            // the mode, so the reads also follow one another on a single object.
            CRepeatAccess access(partial);
            for (int n = 0; n < 20; ++n) {
                const int64_t x = int64_t(rng() % (6 * motif.width)) - 2 * motif.width;
                const int64_t y = int64_t(rng() % (6 * motif.height)) - 2 * motif.height;
                const int64_t count = 1 + rng() % (5 * motif.width);
                // Up to 12 offsets from 0 to count - 1, sorted below. Short spans give duplicates,
                // so equal neighbours must work; a descending order is not exercised.
                std::vector<int64_t> offsets(1 + rng() % 12);
                for (int64_t& o : offsets)
                    o = int64_t(rng() % uint64_t(count));
                std::sort(offsets.begin(), offsets.end());
                std::vector<uint8_t> whole(size_t(count) * f.Bytes());
                access.GetRow(x, y, count, whole.data());
                std::vector<uint8_t> sampled(offsets.size() * f.Bytes());
                access.GetSamples(x, y, count, offsets.data(), int32_t(offsets.size()), sampled.data());
                for (size_t i = 0; i < offsets.size(); ++i)
                    ASSERT_EQ(f.At(sampled, i), f.At(whole, size_t(offsets[i])))
                        << "mode " << mode << " span " << x << "," << y << "," << count << " sample " << i;
            }
        }
    }
}

// Blocks of rows sampled together, as a zoomed-out frame reads them: every row of the block as the
// whole span shows it, in every mode, with tiles never stored, rows repeated, out of order and far apart.
TEST(RepeatAccess, BlocksOfSampledRowsMatchWholeSpans)
{
    std::mt19937 rng(19);
    for (const Motif& motif : kMotifs) {
        for (int mode = 0; mode <= 20; ++mode) {
            Fixture f(motif, mode, true);
            // Right of the first tile column, tiles that hold only the first rows are never stored.
            CRasterImage& partial = StoreOnly(
                f, [&](int x, int y) { return x < motif.tileWidth || y >= motif.tileHeight; });
            CRepeatAccess access(partial);
            for (int n = 0; n < 8; ++n) {
                const int64_t x = int64_t(rng() % (6 * motif.width)) - 2 * motif.width;
                const int64_t count = 1 + rng() % (5 * motif.width);
                const int64_t step = 1 + rng() % 4;
                std::vector<int64_t> offsets;
                // Evenly spaced offsets with a random start below step: step 3 starting at 1 in a
                // span of 8 gives 1, 4 and 7.
                for (int64_t o = int64_t(rng() % uint64_t(step)); o < count; o += step)
                    offsets.push_back(o);
                // The start can lie beyond a short span, as with count 1 and start 2, which leaves
                // nothing to sample.
                if (offsets.empty())
                    continue;
                std::vector<int64_t> rows(1 + rng() % 24);
                // About one row in four repeats the one before it; the test on j comes first so
                // that the first row never looks back. The other rows are drawn freely, in no
                // order.
                for (size_t j = 0; j < rows.size(); ++j)
                    rows[j] = j > 0 && rng() % 4 == 0 ? rows[j - 1]
                                                      : int64_t(rng() % (6 * motif.height)) - 2 * motif.height;
                // Five bytes more than the samples need, so that rows must be placed by the
                // stride: four samples of 3 bytes fill 12 bytes, but the next row starts at byte
                // 17.
                const size_t stride = offsets.size() * f.Bytes() + 5;
                std::vector<uint8_t> block(stride * rows.size());
                access.GetSampleRows(x, rows.data(), int32_t(rows.size()), count, offsets.data(),
                                     int32_t(offsets.size()), block.data(), stride);
                std::vector<uint8_t> whole(size_t(count) * f.Bytes());
                for (size_t j = 0; j < rows.size(); ++j) {
                    access.GetRow(x, rows[j], count, whole.data());
                    const std::vector<uint8_t> sampled(block.begin() + std::ptrdiff_t(j * stride),
                                                       block.begin() + std::ptrdiff_t((j + 1) * stride));
                    for (size_t i = 0; i < offsets.size(); ++i)
                        ASSERT_EQ(f.At(sampled, i), f.At(whole, size_t(offsets[i])))
                            << "mode " << mode << " span " << x << "," << rows[j] << "," << count << " sample "
                            << i;
                }
            }
        }
    }
}

// Column pieces long enough for their samples to lie far apart, as zoomed out, or close together.
TEST(RepeatAccess, SparseAndDenseColumnSamplesMatchWholeSpans)
{
    std::mt19937 rng(17);
    // With tiles 4 high, a column of 48 pixels crosses twelve of them, which the small motifs
    // cannot offer.
    const Motif square{48, 48, 8, 2, 5, 4, 1, 1};
    for (const int mode : {4, 6, 8, 10, 12, 14, 16, 18, 20}) {
        const Fixture f(square, mode, true);
        CRepeatAccess access(*f.image);
        for (int n = 0; n < 30; ++n) {
            const int64_t x = int64_t(rng() % (3 * square.width));
            const int64_t y = int64_t(rng() % (2 * square.height));
            const int64_t count = 1 + rng() % (2 * square.width);
            // Steps run from 1 to 20. Down an image column, step 1 mostly stays within a tile,
            // while step 20 moves five tile heights at a time.
            const int64_t step = 1 + rng() % 20;
            std::vector<int64_t> offsets;
            for (int64_t o = int64_t(rng() % uint64_t(step)); o < count; o += step)
                offsets.push_back(o);
            if (offsets.empty())
                continue;
            // The motif has 8 bits, so a pixel is one byte and offsets index the buffer directly.
            std::vector<uint8_t> whole(static_cast<size_t>(count));
            access.GetRow(x, y, count, whole.data());
            std::vector<uint8_t> sampled(offsets.size());
            access.GetSamples(x, y, count, offsets.data(), int32_t(offsets.size()), sampled.data());
            for (size_t i = 0; i < offsets.size(); ++i)
                ASSERT_EQ(sampled[i], whole[size_t(offsets[i])])
                    << "mode " << mode << " span " << x << "," << y << "," << count << " step " << step;
        }
    }
}

// Fixed cases with results worked out by hand, so they hold without the reference model. In the
// 10x10 image, pixel (x, y) is shadow[y * 10 + x].
TEST(RepeatAccess, ExamplesOfMirrorsRotationsAndEdges)
{
    const Motif square{10, 10, 24, 4, 3, 4, 1, 1};
    {
        // Mode 3: row 2 left to right, then the same row right to left; row 12 shows image row 7.
        const Fixture f(square, 3, true);
        std::vector<uint8_t> row(20 * 3);
        GetRowRepeat(*f.image, 0, 2, 20, row.data());
        // Plane x 10 is the first mirrored column and shows image x 9, shadow[29]; plane x 19 is
        // back at image x 0, shadow[20].
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(f.At(row, size_t(i)), f.shadow[size_t(20 + i)]);
            EXPECT_EQ(f.At(row, size_t(10 + i)), f.shadow[size_t(20 + 9 - i)]); // bytes still B, G, R
        }
        GetRowRepeat(*f.image, 0, 12, 10, row.data());
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(f.At(row, size_t(i)), f.shadow[size_t(70 + i)]);
    }
    {
        // Mode 6: from (0, 10), ten pixels up image column 0 from row 9.
        const Fixture f(square, 6, true);
        std::vector<uint8_t> row(10 * 3);
        GetRowRepeat(*f.image, 0, 10, 10, row.data());
        // The first pixel is shadow[90], image (0, 9), and the last is shadow[0].
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(f.At(row, size_t(i)), f.shadow[size_t((9 - i) * 10)]);
    }
    {
        // Writing over a mirrored piece leaves that piece of the caller's buffer reversed.
        Fixture f(square, 17, true);
        std::vector<uint8_t> row(4 * 3);
        for (size_t i = 0; i < 4; ++i)
            f.Put(row, i, uint32_t(0x101010 * (i + 1)));
        // Plane x 12 to 15 show image x 7, 6, 5 and 4. The buffer goes in as 0x101010 to 0x404040
        // and comes back as 0x404040 to 0x101010, yet the first value still lands on image x 7.
        PutRowRepeat(*f.image, 12, 1, 4, row.data());
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(f.At(row, i), uint32_t(0x101010 * (4 - i)));
        uint32_t v = 0;
        f.image->GetPixel(v, 7, 1); // plane x 12 is image x 2W - 1 - 12
        EXPECT_EQ(v, 0x101010u);
    }
    {
        // Repeat off: a span from x = -5 gets 5 fill pixels, then the image.
        const Motif gray{6, 3, 8, 4, 0, 0, 1, 1};
        const Fixture f(gray, 3, false);
        std::vector<uint8_t> row(9);
        // Of plane x -5 to 3, only 0 to 3 are inside, hence 4. At 8 bits only the low byte of the
        // fill 0x1FF is used, 0xFF.
        EXPECT_EQ(GetRowRepeatFill(*f.image, -5, 1, 9, row.data(), 0x1FF), 4);
        EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + 5), std::vector<uint8_t>(5, 0xFF));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(row[size_t(5 + i)], f.shadow[size_t(6 + i)]);
        // Row 3 is the first below an image 3 high, so the whole span is fill and the count is 0.
        EXPECT_EQ(GetRowRepeatFill(*f.image, 0, 3, 9, row.data(), 7), 0);
        EXPECT_EQ(row, std::vector<uint8_t>(9, 7));
    }
    {
        // COLORREF in and out of the RGB variants.
        Fixture f(square, 13, true);
        uint32_t c = 0;
        // Plane (13, 4) shows image (3, 4). A COLORREF has red in its low byte, so 0x00112233 is
        // red 33, green 22, blue 11 and is stored as 0x332211, with red highest.
        EXPECT_EQ(PutPixelRepeatRGB(*f.image, 13, 4, 0x00112233), 0);
        uint32_t raw = 0;
        f.image->GetPixel(raw, 3, 4);
        EXPECT_EQ(raw, 0x00332211u);
        EXPECT_EQ(GetPixelRepeatRGB(*f.image, 13, 4, c), 0);
        EXPECT_EQ(c, 0x00112233u);
        // The plane is 20 wide here, two image widths, so x = 20 is the first column past its
        // edge.
        EXPECT_EQ(GetPixelRepeat(*f.image, 20, 4, c), -1);
    }
}

// AllocateTiles is never called, so there is no width or height to repeat by. Reads must still
// clear the caller's buffer, and writes must return without touching any pixel.
TEST(RepeatAccess, EmptyImageMapsEverythingOutside)
{
    CRasterImage empty;
    empty.m_bRepeatOn = 1;
    for (int mode : {1, 2, 3, 6}) {
        empty.m_nRepeatMode = mode;
        int32_t x = 5, y = -3;
        EXPECT_EQ(MapRepeat(empty, x, y), RepeatOutside);
        std::vector<uint8_t> row(16, 0xEE);
        // Starts at the smallest 32-bit x, so an empty image is tried at the limit of the range
        // too.
        GetRowRepeat(empty, INT32_MIN, 0, 16, row.data());
        EXPECT_EQ(row, std::vector<uint8_t>(16, 0));
        PutRowRepeat(empty, 0, 0, 16, row.data());
        FillRectRepeat(empty, -4, -4, 8, 8, 1);
        uint32_t v = 0;
        EXPECT_EQ(GetPixelRepeat(empty, 0, 0, v), -1);
    }
}

TEST(RepeatAccess, HugeSpansOfTheEndlessModes)
{
    // Spans reaching both ends of the 32-bit range read one tile after the other without overflow.
    const Motif motif{7, 5, 8, 2, 3, 2, 1, 3};
    for (int mode : {1, 2}) {
        const Fixture f(motif, mode, true);
        // From INT32_MAX - 40, the 41st pixel is exactly INT32_MAX, so the position just past the
        // span no longer fits in 32 bits.
        for (int32_t x : {INT32_MIN, INT32_MAX - 40}) {
            for (int32_t y : {INT32_MIN, -1, INT32_MAX}) {
                std::vector<uint8_t> row(41);
                GetRowRepeat(*f.image, x, y, 41, row.data());
                for (int i = 0; i < 41; ++i)
                    ASSERT_EQ(row[size_t(i)], f.Expected(int64_t{x} + i, y)) << mode << " " << x << "," << y;
            }
        }
    }
}

TEST(RepeatAccess, ModeNames)
{
    EXPECT_EQ(RepeatModeName(0), "Normal");
    EXPECT_EQ(RepeatModeName(4), "OrgRot");
    EXPECT_EQ(RepeatModeName(20), "YSymmRot270");
    // Numbers on either side of 0 to 20 give an empty name.
    EXPECT_EQ(RepeatModeName(21), "");
    EXPECT_EQ(RepeatModeName(-1), "");
}

} // namespace
} // namespace corvale
