// Helpers of the PCX, BMP and TIFF tests: test images, their pixels as RGB,
// the outside programs that decode our files, and the committed fixtures
// that outside programs wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/RasterImage.h"
#include "engine/formats/ImageFile.h"
#include "raster_fixture.h"

namespace corvale::test {

using Bytes = std::vector<uint8_t>;

inline const std::string kPython = "/usr/bin/python3";
inline const std::string kMagick = "/usr/bin/convert";

inline std::string OracleDir()
{
    return std::string(CORVALE_SOURCE_DIR) + "/tests/engine/oracles";
}

inline std::string FixturePath(const std::string& name)
{
    return OracleDir() + "/fixtures/" + name;
}

inline Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Runs a shell command; answers its exit status and standard output.
inline int RunCommand(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        text.append(chunk, n);
    const int status = pclose(pipe);
    if (output)
        *output = text;
    return status;
}

inline bool HavePillow()
{
    return RunCommand(kPython + " -c 'import PIL'") == 0;
}

inline bool HaveTool(const std::string& path)
{
    return std::filesystem::exists(path);
}

// Pixels decoded by an outside program, as RGB.
struct Decoded {
    bool ok = false;
    int width = 0;
    int height = 0;
    Bytes rgb;
};

inline Decoded DecodeWithPillow(const std::string& file, const std::filesystem::path& scratch)
{
    Decoded d;
    const std::string out = (scratch / "pillow.rgb").string();
    std::string text;
    if (RunCommand(kPython + " " + OracleDir() + "/dump_rgb.py '" + file + "' '" + out + "'", &text) != 0)
        return d;
    std::istringstream(text) >> d.width >> d.height;
    d.rgb = ReadBytes(out);
    d.ok = true;
    return d;
}

inline Decoded DecodeWithMagick(const std::string& file, const std::filesystem::path& scratch,
                                const std::string& options = "")
{
    Decoded d;
    const std::string out = (scratch / "magick.rgb").string();
    std::string text;
    if (RunCommand(kMagick + " " + options + " '" + file + "' -format '%w %h' -write info:- -depth 8 rgb:'" +
                       out + "'",
                   &text) != 0)
        return d;
    std::istringstream(text) >> d.width >> d.height;
    d.rgb = ReadBytes(out);
    d.ok = true;
    return d;
}

// The image's pixels as RGB through its palette.
inline Bytes ImageRgb(CRasterImage& image)
{
    const int w = image.GetWidth(), h = image.GetHeight(), bits = image.GetBitsPerPixel();
    Bytes rgb;
    rgb.reserve(size_t(3) * w * h);
    Bytes row(size_t(3) * w + 8);
    for (int y = 0; y < h; ++y) {
        if (bits == 1)
            image.GetPackedRow(row.data(), y);
        else
            image.GetRow(row.data(), y);
        for (int x = 0; x < w; ++x) {
            if (bits == 24) {
                rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
                continue;
            }
            const int index = bits == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x];
            const RGBQUAD& q = image.m_pPalette[index];
            rgb.insert(rgb.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
        }
    }
    return rgb;
}

// A deterministic test picture: diagonal bands, a frame and noise, so that
// runs, single bytes and values at or above 0xC0 all occur. 8-bit images get
// a palette that is not the grey ramp unless grey is set.
inline void FillPattern(CRasterImage& image, int width, int height, int bits, bool grey = false)
{
    image.AllocateTiles(width, height, bits, 4, 0, 0);
    if (bits == 8 && !grey)
        for (int i = 0; i < 256; ++i)
            image.m_pPalette[i] = RGBQUAD{uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3 + 1), 0};
    uint32_t noise = 12345;
    Bytes row(size_t(3) * width + 8);
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245 + 12345;
            const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            const int band = (x + 2 * y) / 5;
            const uint8_t v = frame ? 0xFF : x > width / 2 ? uint8_t(noise >> 16) : uint8_t(band * 37);
            if (bits == 1) {
                if (frame || (band % 3 == 0) != (x > width / 2 && (noise >> 20) & 1))
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
            } else if (bits == 8) {
                row[x] = v;
            } else {
                row[3 * x] = v;
                row[3 * x + 1] = uint8_t(v ^ (y * 9));
                row[3 * x + 2] = uint8_t(x * 5 + y);
            }
        }
        if (bits == 1)
            image.PutPackedRow(row.data(), y);
        else
            image.PutRow(row.data(), y);
    }
}

// A fixture written by an outside program, from manifest.txt.
struct Fixture {
    std::string name;
    int width = 0;
    int height = 0;
    int bits = 0;
    int thrown = 0; // the id a load raises; 0 when it loads
};

inline std::vector<Fixture> Fixtures(const std::string& extension)
{
    std::vector<Fixture> all;
    std::ifstream in(FixturePath("manifest.txt"));
    Fixture f;
    while (in >> f.name >> f.width >> f.height >> f.bits >> f.thrown)
        if (f.name.size() > extension.size() && f.name.ends_with(extension))
            all.push_back(f);
    return all;
}

// Every fixture of the extension loads with the pixels it was made from, or
// is refused with its id.
inline void CheckFixtures(const std::string& extension)
{
    const auto fixtures = Fixtures(extension);
    ASSERT_FALSE(fixtures.empty());
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        CRasterImage image;
        CImageFile codec;
        const int id = ThrownId([&] { codec.LoadImage(FixturePath(f.name), image, 0); });
        EXPECT_EQ(id, f.thrown);
        if (f.thrown != 0)
            continue;
        EXPECT_EQ(image.GetWidth(), f.width);
        EXPECT_EQ(image.GetHeight(), f.height);
        EXPECT_EQ(image.GetBitsPerPixel(), f.bits);
        EXPECT_TRUE(ImageRgb(image) == ReadBytes(FixturePath(f.name + ".rgb"))) << "pixels differ";
    }
}

// ReadInfo gives size and depth for every fixture that is not refused as a
// format or a depth.
inline void CheckFixtureInfo(const std::string& extension)
{
    for (const Fixture& f : Fixtures(extension)) {
        if (f.thrown != 0)
            continue;
        SCOPED_TRACE(f.name);
        CImageFile codec;
        codec.ReadInfo(FixturePath(f.name), 0);
        EXPECT_EQ(codec.m_nWidth, f.width);
        EXPECT_EQ(codec.m_nHeight, f.height);
        EXPECT_EQ(codec.m_nBits, f.bits);
        EXPECT_EQ(codec.m_nThumbnailBytes, 0) << "no trailer in a foreign file";
        codec.Close();
    }
}

// A fresh tile cache and a scratch folder for each test.
class FormatTest : public CacheTest {
protected:
    std::string Scratch(const std::string& name) const { return (m_dir.Path() / name).string(); }

    TempFolder m_dir;
};

} // namespace corvale::test
