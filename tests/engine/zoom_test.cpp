// Resampling of images and byte buffers: plain sampling, the two-neighbour
// filter and its edge rules against a per-pixel model, refused calls, progress.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>

#include "engine/ImageOps.h"
#include "imageops_fixture.h"
#include "progress_recording_host.h"

namespace corvale::test {
namespace {

// Source pixel (x, y) of a buffer of rows; the caller keeps it inside.
struct BufferView {
    // A reference, not a copy: the bytes must outlive the view.
    const Bytes& bytes;
    int rowBytes;
    int rows;
    int pixelBytes;
    int At(int x, int y, int channel) const
    {
        // The casts make the offset a size_t before multiplying. With 35-byte rows of 3-byte
        // pixels, channel 1 of pixel (2, 1) is byte 35 + 6 + 1 = 42.
        return bytes[size_t(y) * rowBytes + size_t(x) * pixelBytes + channel];
    }
};

// The rectangle x0..x1, y0..y1 sampled per destination pixel; the filter takes
// the right and lower neighbours from the view while it has them.
Bytes ZoomModel(const BufferView& view, int x0, int y0, int x1, int y1, int dw, int dh, bool smooth)
{
    const int pb = view.pixelBytes;
    // Source pixels per destination pixel: below 1 when growing, above 1 when shrinking. Two
    // columns to five give 0.4.
    const double rx = double(x1 - x0) / dw;
    const double ry = double(y1 - y0) / dh;
    Bytes out(size_t(dw) * dh * pb);
    for (int j = 0; j < dh; ++j)
        for (int i = 0; i < dw; ++i) {
            // Measured from the rectangle's corner, so the first destination pixel falls exactly
            // on (x0, y0) and the whole part added below stays short of x1 and y1.
            const double u = i * rx;
            const double v = j * ry;
            const int px = x0 + int(u);
            const int py = y0 + int(v);
            const double tx = u - int(u);
            const double ty = v - int(v);
            // The column limit comes from the row's bytes, not from x1. 35 bytes of 3-byte pixels
            // give 11 columns and drop the padding, while 13 bytes of 1-byte pixels give 13, so
            // there column 10 still takes byte 11 as its right neighbour.
            const int right = px + 1 < view.rowBytes / pb ? px + 1 : px;
            const int below = py + 1 < view.rows ? py + 1 : py;
            for (int ch = 0; ch < pb; ++ch) {
                uint8_t& o = out[(size_t(j) * dw + i) * pb + ch];
                if (!smooth) {
                    o = uint8_t(view.At(px, py, ch));
                    continue;
                }
                // The three weights add up to 1, so the result stays within a byte, and the
                // diagonal neighbour has no part. At an edge the neighbour is the pixel itself and
                // its weight returns to it. The sum is cut, not rounded: tx 0.5 and ty 0 with
                // pixel 10 and right 21 give 7.5 + 5.25 = 12.75, stored as 12.
                o = uint8_t(std::trunc(((2 - tx - ty) / 2) * view.At(px, py, ch) +
                                       (tx / 2) * view.At(right, py, ch) +
                                       (ty / 2) * view.At(px, below, ch)));
            }
        }
    return out;
}

class ZoomTest : public CacheTest {};

TEST_F(ZoomTest, TwoColumnsToFiveSampleColumnsZeroZeroZeroOneOne)
{
    for (const int bits : {8, 24}) {
        const int pb = PixelBytesOf(bits);
        Bytes pixels(size_t(2) * 2 * pb);
        // Gives 10, 20, 30 and so on, at most 120 for the 12 bytes of the 24-bit case: distinct
        // and never 0, so a wrong source pixel or channel shows, and so does a destination byte
        // left at its initial 0.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(10 * (i + 1));
        auto source = MakeImage(2, 2, bits, pixels);
        auto destination = MakeImage(5, 5, bits, Bytes(size_t(25) * pb, 0));
        ASSERT_EQ(ZoomImage(*source, *destination, 0), kImageOpDone);
        // Steps of 2 / 5 = 0.4 land on 0, 0.4, 0.8, 1.2 and 1.6, which are cut to these indices.
        // Rows follow the same map.
        const int map[5] = {0, 0, 0, 1, 1};
        Bytes expected;
        for (const int row : map)
            for (const int column : map)
                for (int ch = 0; ch < pb; ++ch)
                    expected.push_back(pixels[(size_t(row) * 2 + column) * pb + ch]);
        EXPECT_EQ(ReadPixels(*destination), expected) << bits;

        Bytes out(size_t(25) * pb, 0);
        // The same pixels through the buffer call must give the same bytes. Here the row length is
        // passed in bytes, the rectangle in pixels.
        ASSERT_EQ(ZoomBuffer(pixels.data(), 0, 0, 2, 2, 2 * pb, 2, bits, out.data(), 5, 5, 5 * pb, 0),
                  kImageOpDone);
        EXPECT_EQ(out, expected) << bits;
    }
}

TEST_F(ZoomTest, ImagesAcrossTilesMatchTheModel)
{
    const int w = 23, h = 17;
    // The first size shrinks the width and grows the height, the second does the reverse. The
    // third has a ratio of 1, so the fractions are 0 and even the filter must return the source
    // unchanged.
    for (const int bits : {8, 24})
        for (const auto& [dw, dh] : {std::pair{9, 31}, std::pair{50, 6}, std::pair{23, 17}})
            for (const int flags : {0, kZoomSmooth}) {
                SCOPED_TRACE(std::to_string(bits) + " bits to " + std::to_string(dw) + " x " +
                             std::to_string(dh) + " flags " + std::to_string(flags));
                const int pb = PixelBytesOf(bits);
                const Bytes pixels = PatternPixels(w, h, bits, uint32_t(dw + bits));
                auto source = MakeImage(w, h, bits, pixels, 5, 2);
                auto destination = MakeImage(dw, dh, bits, Bytes(size_t(dw) * dh * pb, 0), 4, 3);
                ASSERT_EQ(ZoomImage(*source, *destination, flags), kImageOpDone);
                // The filter is for 24-bit images only; 8-bit images are sampled plainly.
                const bool smooth = flags == kZoomSmooth && bits == 24;
                EXPECT_EQ(ReadPixels(*destination),
                          ZoomModel({pixels, w * pb, h, pb}, 0, 0, w, h, dw, dh, smooth));
            }
}

TEST_F(ZoomTest, BufferFilterTakesNeighboursBeyondTheRectangleUntilTheBufferEnds)
{
    const int rowPixels = 11, rows = 8;
    // Unlike images, buffers are filtered for each of these kinds. Kind 1 is laid out here as one
    // byte per pixel, not as packed bits.
    for (const int kind : {1, 8, 24}) {
        const int pb = kind == 24 ? 3 : 1;
        const int rowBytes = rowPixels * pb + 2; // padding that is no pixel
        // Generated as an 8-bit picture as wide as the row in bytes, so the padding holds pattern
        // values too.
        const Bytes buffer = PatternPixels(rowBytes, rows, 8, uint32_t(kind));
        const BufferView view{buffer, rowBytes, rows, pb};
        // In the second case the last column is at 8 * 4 / 9 = 3.56, thus source column 5, and its
        // right neighbour is column 6, already outside x1 but inside the buffer.
        const struct {
            int x0, y0, x1, y1, dw, dh;
        } cases[] = {
            {0, 0, rowPixels, rows, 25, 19}, // last row and column of the buffer: the pixel itself
            {2, 1, 6, 5, 9, 13},             // neighbours read beyond the rectangle
            {8, 5, 11, 8, 7, 7},             // rectangle in the buffer's last corner
            {3, 2, 9, 7, 4, 3},              // shrinking
        };
        for (const auto& c : cases) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " from " + std::to_string(c.x0) + ", " +
                         std::to_string(c.y0));
            // One spare byte per row, preset to 0xEE, shows a write past the row's pixels.
            const int destinationRowBytes = c.dw * pb + 1;
            Bytes out(size_t(destinationRowBytes) * c.dh, 0xEE);
            ASSERT_EQ(ZoomBuffer(buffer.data(), c.x0, c.y0, c.x1, c.y1, rowBytes, rows, kind, out.data(),
                                 c.dw, c.dh, destinationRowBytes, kZoomSmooth),
                      kImageOpDone);
            const Bytes expected = ZoomModel(view, c.x0, c.y0, c.x1, c.y1, c.dw, c.dh, true);
            for (int j = 0; j < c.dh; ++j) {
                const uint8_t* row = out.data() + size_t(j) * destinationRowBytes;
                // Compared row by row because the model's output has no padding between rows.
                EXPECT_EQ(Bytes(row, row + c.dw * pb), Bytes(expected.begin() + size_t(j) * c.dw * pb,
                                                             expected.begin() + size_t(j + 1) * c.dw * pb))
                    << "row " << j;
                EXPECT_EQ(row[c.dw * pb], 0xEE) << "padding of row " << j;
            }
        }
    }
}

TEST_F(ZoomTest, BadBufferCallsAreRefusedWithoutWriting)
{
    const Bytes source(10 * 4, 7); // 10 bytes a row, 4 rows
    // Each entry breaks one rule of an otherwise valid call. x1 and y1 are exclusive, so equal
    // edges mean an empty rectangle, which is refused rather than answered as done. Four 24-bit
    // pixels need 12 bytes, more than the row's 10.
    const struct {
        const char* what;
        const uint8_t* source;
        int x0, y0, x1, y1, rowBytes, rows, kind, dw, dh, dRowBytes;
    } cases[] = {
        {"x1 below x0", source.data(), 5, 0, 4, 4, 10, 4, 8, 4, 4, 4},
        {"empty width", source.data(), 5, 0, 5, 4, 10, 4, 8, 4, 4, 4},
        {"empty height", source.data(), 0, 2, 5, 2, 10, 4, 8, 4, 4, 4},
        {"past the row", source.data(), 0, 0, 11, 4, 10, 4, 8, 4, 4, 4},
        {"past the row in 24-bit pixels", source.data(), 0, 0, 4, 4, 10, 4, 24, 4, 4, 12},
        {"past the rows", source.data(), 0, 0, 10, 5, 10, 4, 8, 4, 4, 4},
        {"negative x0", source.data(), -1, 0, 5, 4, 10, 4, 8, 4, 4, 4},
        {"negative y0", source.data(), 0, -1, 5, 4, 10, 4, 8, 4, 4, 4},
        {"no source", nullptr, 0, 0, 5, 4, 10, 4, 8, 4, 4, 4},
        {"unknown kind", source.data(), 0, 0, 5, 4, 10, 4, 16, 4, 4, 4},
        {"destination rows too short", source.data(), 0, 0, 5, 4, 10, 4, 8, 4, 4, 3},
        {"no destination width", source.data(), 0, 0, 5, 4, 10, 4, 8, 0, 4, 4},
        {"negative destination height", source.data(), 0, 0, 5, 4, 10, 4, 8, 4, -1, 4},
    };
    for (const auto& c : cases) {
        // 64 bytes exceed the largest output described above, 4 rows of 12, and the fill differs
        // from the source's 7, so a stray copy would be noticed.
        Bytes out(64, 0x5A);
        EXPECT_EQ(ZoomBuffer(c.source, c.x0, c.y0, c.x1, c.y1, c.rowBytes, c.rows, c.kind, out.data(), c.dw,
                             c.dh, c.dRowBytes, 0),
                  kImageOpFailed)
            << c.what;
        EXPECT_EQ(out, Bytes(64, 0x5A)) << c.what;
    }
    // Kept out of the table, whose loop always passes a real output buffer.
    EXPECT_EQ(ZoomBuffer(source.data(), 0, 0, 5, 4, 10, 4, 8, nullptr, 4, 4, 4, 0), kImageOpFailed);
}

TEST_F(ZoomTest, OneBitAndMixedDepthsAreRefused)
{
    auto one = MakeImage(8, 8, 1, PatternPixels(8, 8, 1, 1));
    // The fixture exchanges 1-bit pixels as one byte each, hence 256 values for 16 x 16.
    auto oneTarget = MakeImage(16, 16, 1, Bytes(256, 1));
    auto grey = MakeImage(8, 8, 8, PatternPixels(8, 8, 8, 2));
    auto colour = MakeImage(16, 16, 24, Bytes(768, 3));
    EXPECT_EQ(ZoomImage(*one, *oneTarget, 0), kImageOpFailed);
    EXPECT_EQ(ReadPixels(*oneTarget), Bytes(256, 1));
    EXPECT_EQ(ZoomImage(*grey, *colour, kZoomSmooth), kImageOpFailed);
    EXPECT_EQ(ReadPixels(*colour), Bytes(768, 3));
    // The sum is 0 when neither refused call has marked its target as modified.
    EXPECT_EQ(oneTarget->m_bModified + colour->m_bModified, 0);
}

TEST_F(ZoomTest, ProgressOnRequestWithoutStopping)
{
    CRecordingHost host;
    // An Esc is waiting throughout, yet both image zooms must still answer done.
    host.keys = {CRecordingHost::kEsc};
    auto source = MakeImage(10, 10, 8, PatternPixels(10, 10, 8, 3));
    auto destination = MakeImage(20, 30, 8, Bytes(600, 0));
    EXPECT_EQ(ZoomImage(*source, *destination, 0), kImageOpDone);
    // Without kZoomProgress the host must hear nothing of the zoom.
    EXPECT_TRUE(host.begun.empty());
    EXPECT_EQ(ZoomImage(*source, *destination, kZoomProgress), kImageOpDone);
    ASSERT_EQ(host.begun.size(), 1u);
    EXPECT_EQ(host.begun[0], "Zoom");
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(ReadPixels(*destination),
              ZoomModel({ReadPixels(*source), 10, 10, 1}, 0, 0, 10, 10, 20, 30, false));

    Bytes out(100, 0);
    const Bytes buffer = PatternPixels(10, 10, 8, 4);
    EXPECT_EQ(ZoomBuffer(buffer.data(), 0, 0, 10, 10, 10, 10, 8, out.data(), 10, 10, 10, kZoomProgress),
              kImageOpDone);
    // The host's counts run on from the image zoom, so 2 means that the buffer call began and
    // ended one progress of its own.
    EXPECT_EQ(host.begun.size(), 2u);
    EXPECT_EQ(host.ended, 2);
    // Equal sizes give a ratio of 1, so plain sampling is an exact copy.
    EXPECT_EQ(out, buffer);
}

#if defined(__SANITIZE_ADDRESS__)
// A constant instead of a conditional around the test keeps the test compiled in both builds.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Exits with 0 when the zoom answered -1 after reporting the lack of memory.
[[noreturn]] void ZoomWithCappedMemory(CRasterImage& source, CRasterImage& destination)
{
    CRecordingHost host;
    long pages = 0;
    // The first number in statm is the process's total virtual size in pages, the quantity that
    // RLIMIT_AS limits.
    std::ifstream("/proc/self/statm") >> pages;
    // The headroom is 64 MiB, or 67,108,864 bytes: too little for a row of 100,000,000 bytes, but
    // enough for small allocations such as the host's recorded message.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20);
    const rlimit cap{limit, limit};
    // This also lowers the hard limit, which an unprivileged process cannot raise again, so it
    // must run in a process that is about to end.
    setrlimit(RLIMIT_AS, &cap);
    const int result = ZoomImage(source, destination, 0);
    const bool reported = host.messages.size() == 1 && host.messages[0] == "OUT OF MEMORY";
    // Leaves at once, without destructors or exit handlers running under the cap. The exit code
    // joins both conditions, as the parent sees nothing else of the child's result.
    _exit(result == kImageOpFailed && reported ? 0 : 1);
}

// In a child process whose address space ends a little above what it uses, a
// source row of 100 MB cannot be allocated: that is reported and answered -1.
TEST_F(ZoomTest, OutOfMemoryForTheRowsIsReportedAndAnsweredAsFailure)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizer's allocator aborts instead of failing an allocation";
    auto source = std::make_unique<CRasterImage>();
    // Set up before the cap is measured, so whatever the source already holds counts as used and
    // the headroom is left to the zoom.
    source->AllocateTiles(100'000'000, 1, 8, 4, 0, 0);
    auto destination = MakeImage(10, 1, 8, Bytes(10, 0));
    EXPECT_EXIT(ZoomWithCappedMemory(*source, *destination), ::testing::ExitedWithCode(0), "");
    // The child works on its own copy of the memory, so this image keeps its zeros whatever
    // happens there.
    EXPECT_EQ(ReadPixels(*destination), Bytes(10, 0));
}

} // namespace
} // namespace corvale::test
