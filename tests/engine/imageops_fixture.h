// Shared helpers of the whole-image operation tests: images with known pixels
// on small tiles, their pixels read back in row format, and numpy as oracle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/RasterImage.h"
#include "raster_fixture.h"

namespace corvale::test {

using Bytes = std::vector<uint8_t>;

inline int PixelBytesOf(int bits)
{
    return bits == 24 ? 3 : 1;
}

// Deterministic pixels: 0/1 for one bit, any byte otherwise.
inline Bytes PatternPixels(int width, int height, int bits, uint32_t seed)
{
    Bytes pixels(size_t(width) * height * PixelBytesOf(bits));
    uint32_t state = seed * 2654435761u + 12345u;
    for (uint8_t& p : pixels) {
        state = state * 1664525u + 1013904223u;
        p = bits == 1 ? uint8_t((state >> 27) & 1) : uint8_t(state >> 24);
    }
    return pixels;
}

// An image of the given pixels (row format, rows top-down) on tiles of the
// given size; 0 takes the default tiles.
inline std::unique_ptr<CRasterImage> MakeImage(int width, int height, int bits, const Bytes& pixels,
                                               int tileWidth = 0, int tileHeight = 0)
{
    auto image = std::make_unique<CRasterImage>();
    image->AllocateTiles(width, height, bits, 4, tileWidth, tileHeight);
    const size_t row = size_t(width) * PixelBytesOf(bits);
    for (int y = 0; y < height; ++y)
        image->PutRow(pixels.data() + row * y, y);
    image->m_bModified = 0;
    return image;
}

inline Bytes ReadPixels(CRasterImage& image)
{
    const size_t row = size_t(image.GetWidth()) * PixelBytesOf(image.GetBitsPerPixel());
    Bytes pixels(row * image.GetHeight());
    for (int y = 0; y < image.GetHeight(); ++y)
        image.GetRow(pixels.data() + row * y, y);
    return pixels;
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// The oracle: numpy applies the named operation to an array of height x width x
// channels bytes. Operations: invert, flipud, fliplr, rot (quarter turns
// clockwise of a rectangle, placed in rows of a given width filled past it),
// grey (the 0.11 / 0.59 / 0.30 formula), palgrey (pixels through the grey of a
// palette of 256 B, G, R, reserved entries). Jobs are queued and run in one go.
class NumpyOracle {
public:
    explicit NumpyOracle(const TempFolder& folder) : m_folder(folder.Folder())
    {
        WriteFile(m_folder + "oracle.py", reinterpret_cast<const uint8_t*>(kScript), sizeof kScript - 1);
    }

    static bool Available() { return std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") == 0; }

    // Queues a job; Run answers the results in queue order with one start of python.
    void Queue(const std::string& op, int width, int height, int channels, const Bytes& input,
               const std::string& extra = "")
    {
        const std::string n = std::to_string(m_nJobs++);
        WriteFile(m_folder + "in" + n + ".raw", input.data(), input.size());
        std::remove((m_folder + "out" + n + ".raw").c_str());
        m_jobs += op + " " + std::to_string(width) + " " + std::to_string(height) + " " +
                  std::to_string(channels) + " " + m_folder + "in" + n + ".raw " + m_folder + "out" + n +
                  ".raw " + extra + "\n";
    }

    std::vector<Bytes> Run()
    {
        WriteFile(m_folder + "jobs.txt", reinterpret_cast<const uint8_t*>(m_jobs.data()), m_jobs.size());
        const std::string command = "/usr/bin/python3 " + m_folder + "oracle.py " + m_folder + "jobs.txt";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<Bytes> results;
        for (int i = 0; i < m_nJobs; ++i)
            results.push_back(ReadFile(m_folder + "out" + std::to_string(i) + ".raw"));
        m_jobs.clear();
        m_nJobs = 0;
        return results;
    }

    Bytes Apply(const std::string& op, int width, int height, int channels, const Bytes& input,
                const std::string& extra = "")
    {
        Queue(op, width, height, channels, input, extra);
        return Run().front();
    }

    std::string PathFor(const std::string& name, const Bytes& data)
    {
        WriteFile(m_folder + name, data.data(), data.size());
        return m_folder + name;
    }

private:
    static constexpr char kScript[] = R"(import sys
import numpy as np

def job(op, w, h, c, src, dst, *extra):
    w, h, c = int(w), int(h), int(c)
    a = np.fromfile(src, dtype=np.uint8).reshape(h, w, c)
    r = apply(op, a, c, extra)
    np.ascontiguousarray(r).tofile(dst)

def apply(op, a, c, extra):
    if op == 'invert':
        return 255 - a
    elif op == 'flipud':
        return np.flipud(a)
    elif op == 'fliplr':
        return np.fliplr(a)
    elif op == 'rot':
        q, left, top, right, bottom, width = (int(v) for v in extra[:6])
        fill = np.array([int(v) for v in extra[6:6 + c]], dtype=np.uint8)
        part = np.rot90(a[top:bottom + 1, left:right + 1], -q)
        r = np.empty((part.shape[0], width, c), dtype=np.uint8)
        r[:] = fill
        r[:, :part.shape[1]] = part
        return r
    elif op == 'grey':
        f = a.astype(np.float64)
        return np.trunc(0.11 * f[..., 0] + 0.59 * f[..., 1] + 0.30 * f[..., 2] + 0.5).astype(np.uint8)
    elif op == 'palgrey':
        p = np.fromfile(extra[0], dtype=np.uint8).reshape(256, 4).astype(np.float64)
        g = np.trunc(0.11 * p[:, 0] + 0.59 * p[:, 1] + 0.30 * p[:, 2] + 0.5).astype(np.uint8)
        return g[a[..., 0]]
    else:
        sys.exit(2)

for line in open(sys.argv[1]):
    job(*line.split())
)";

    std::string m_folder;
    std::string m_jobs;
    int m_nJobs = 0;
};

} // namespace corvale::test
