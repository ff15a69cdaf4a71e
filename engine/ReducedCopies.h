// Reduced copies of an image for views zoomed far out. A frame that samples every z-th pixel both ways
// reads, within one piece of the repeat plane, only image pixels whose column and row have fixed residues
// (px, py) modulo z. Copy (z, px, py) holds exactly those pixels, image pixel (px + z i, py + z j) at
// (i, j), so the frame reads a copy densely instead of one cache line, and often one page, of the
// full-size tiles per sample: the memory a frame touches no longer grows with the zoom, and the pixels
// are the image's own. Pieces down image columns (rotations) read transposed copies, whose rows run
// down the image's columns, as densely as rows.
//
// Each copy is a tiled image of its own: its tiles live in the tile cache (counted in the budget,
// evicted and swapped like any tile) and are filled on first use from the image's sampled read, so only
// what frames show is ever made. The image drops its copies with every change of its pixels or tiles.
// Like the image's tiles, the copies are used from one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace corvale {

class CRasterImage;

class CReducedCopies {
public:
    // Steps below this are read from the image itself: its tiles are then nearly as dense as a copy.
    static constexpr int kMinStep = 4;
    // Copies kept per image, the least recently used dropped beyond: a frame of a motif whose sides
    // are no multiples of the step reads a few phases at once, rotated pieces transposed ones.
    static constexpr int kMaxCopies = 8;

    explicit CReducedCopies(CRasterImage& source);
    ~CReducedCopies();
    CReducedCopies(const CReducedCopies&) = delete;
    CReducedCopies& operator=(const CReducedCopies&) = delete;

    // Reads, in the row format, the count image pixels (x + direction z k, y), k = 0 .. count - 1
    // (direction 1 or -1), all inside the image; z >= 1.
    void GetRowSamples(int z, int64_t x, int64_t y, int direction, int32_t count, uint8_t* out);
    // The same for the pixels (x, y + direction z k).
    void GetColumnSamples(int z, int64_t x, int64_t y, int direction, int32_t count, uint8_t* out);

    // Records that a frame at step z asks for copies; whether one did before since the copies were
    // dropped. The first such frame after a write reads the image directly, as fast as without copies,
    // instead of paying for filling them: an edit repaints once, and only a frame after that fills.
    bool AskedBefore(int z);

    int CopyCount() const { return int(m_copies.size()); }
    // Bands of tiles of the copies filled from a finer copy rather than from the image.
    uint64_t FinerFills() const { return m_nFinerFills; }

private:
    struct Copy;

    Copy& CopyOf(int z, int px, int py, bool transposed);
    // count pixels of a copy's row from column on, going right (direction 1) or left (-1).
    void Read(Copy& copy, int column, int row, int direction, int32_t count, uint8_t* out);
    // Makes sure columns first..last of the copy's row hold their pixels.
    void Fill(Copy& copy, int first, int last, int row);
    // Fills one band of rows of count tiles of one tile row, from tile index on.
    void FillBand(Copy& copy, int index, int count, int band);
    // The same from the finer copy given, else from the image.
    void FillTiles(Copy& copy, int index, int count, int band, Copy* finer);
    // Whether the copy holds its pixels (column + step a, row + step b), a < across, b < down.
    bool Holds(const Copy& copy, int64_t column, int64_t row, int step, int across, int down) const;
    // The coarsest finer copy holding every pixel of a band of a tile of the copy, if any.
    Copy* FinerCopyFor(Copy& copy, int index, int band);
    // Where copy pixel (0, 0) lies in the finer copy.
    static int FinerColumn(const Copy& copy, const Copy& finer);
    static int FinerRow(const Copy& copy, const Copy& finer);
    // Writes from's pixels (x0 + step a, y0 + step b), a < across, b < down, into the copy from (left,
    // top) on, at (a, b) or, transposed, at (b, a).
    void Sample(CRasterImage& from, int64_t x0, int64_t y0, int step, int across, int down, bool transpose,
                Copy& copy, int left, int top);

    CRasterImage& m_source;
    std::vector<std::unique_ptr<Copy>> m_copies;
    Copy* m_pLast = nullptr; // the copy read last
    uint64_t m_nUses = 0;
    uint64_t m_nFinerFills = 0;
    std::vector<int> m_asked; // steps frames asked for
};

} // namespace corvale
