// Shared helpers of the codec tests: images filled from a pattern function,
// a pixel-by-pixel check against it, and raw file access for the oracles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/RasterImage.h"
#include "engine/formats/ImageFile.h"
#include "raster_fixture.h"

namespace corvale::test {

// The pattern's value of pixel (x, y): 0/1, an index, or blue | green << 8 | red << 16.
inline uint32_t Pattern(int bits, int seed, int x, int y)
{
    const uint32_t h =
        static_cast<uint32_t>(x * 7 + y * 13 + seed * 101) ^ static_cast<uint32_t>(x * y + seed);
    if (bits == 1) {
        return ((x / 3 + y / 5 + seed) % 3 == 0) ? 1 : 0;
    }
    if (bits == 8) {
        return h & 0xFF;
    }
    return (h * 2654435761u) & 0xFFFFFF;
}

// Rows [y0, y1) of the image get the pattern, written as whole rows.
inline void PaintRows(CRasterImage& image, int seed, int y0, int y1)
{
    const int bits = image.GetBitsPerPixel();
    const int w = image.GetWidth();
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3 + 8);
    for (int y = y0; y < y1; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t v = Pattern(bits, seed, x, y);
            if (bits == 24) {
                row[3 * x] = uint8_t(v);
                row[3 * x + 1] = uint8_t(v >> 8);
                row[3 * x + 2] = uint8_t(v >> 16);
            } else {
                row[x] = uint8_t(v);
            }
        }
        image.PutRow(row.data(), y);
    }
}

// Every pixel, read row by row, against the pattern where painted (rows
// [y0, y1)) and the blank value elsewhere.
inline uint32_t RowValue(const std::vector<uint8_t>& row, int bits, int x)
{
    return bits == 24 ? uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16
                      : row[x];
}

inline ::testing::AssertionResult PixelsMatch(CRasterImage& image, int seed, int y0, int y1)
{
    const int bits = image.GetBitsPerPixel();
    const uint32_t blank = bits == 1 ? 0 : bits == 8 ? 0xFF : 0xFFFFFF;
    std::vector<uint8_t> row(static_cast<size_t>(image.GetWidth()) * 3 + 8);
    for (int y = 0; y < image.GetHeight(); ++y) {
        image.GetRow(row.data(), y);
        for (int x = 0; x < image.GetWidth(); ++x) {
            const uint32_t v = RowValue(row, bits, x);
            const uint32_t want = (y >= y0 && y < y1) ? Pattern(bits, seed, x, y) : blank;
            if (v != want) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << v << ", not " << want;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline int32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                   uint32_t(b[at + 3]) << 24);
}

inline void Put32(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
    }
}

// Runs a python script (the outside oracle) and answers what it printed.
inline std::string RunPython(const std::string& script, const std::string& args)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "corvale-oracle.py";
    {
        std::ofstream out(file);
        out << script;
    }
    std::string command = "/usr/bin/python3 " + file.string() + " " + args;
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        size_t n;
        while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
            output.append(chunk, n);
        }
        pclose(pipe);
    }
    std::filesystem::remove(file);
    return output;
}

} // namespace corvale::test
