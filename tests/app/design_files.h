// Design files for the document and dialog tests: a private folder, a tile
// cache over it, images of a known pattern written by the codecs, and raw
// byte access for before-and-after checks.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "engine/RasterImage.h"
#include "engine/TileCache.h"
#include "engine/formats/ImageFile.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"
#include "tests/engine/progress_recording_host.h"
#include "tests/engine/raster_fixture.h"

namespace corvale::test {

inline std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A full disk for as long as the object lives: no file may grow past bytes
// (a write past it fails with EFBIG, which the file layer reports as a full disk).
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(uint64_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_saved;
        small.rlim_cur = bytes;
        m_bSet = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    bool IsSet() const { return m_bSet; }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_bSet = false;
};

// Pixel (x, y) of pattern seed: 0/1, an index, or a 24-bit value.
inline uint32_t DesignPixel(int bits, int seed, int x, int y)
{
    const uint32_t h = static_cast<uint32_t>(x * 7 + y * 13 + seed * 101) ^ static_cast<uint32_t>(x * y + seed);
    if (bits == 1) {
        return ((x / 3 + y / 5 + seed) % 3 == 0) ? 1 : 0;
    }
    return bits == 8 ? h & 0xFF : (h * 2654435761u) & 0xFFFFFF;
}

inline std::unique_ptr<CRasterImage> MakeDesign(int width, int height, int bits, int seed)
{
    auto image = std::make_unique<CRasterImage>();
    image->CreateBlank(width, height, static_cast<uint16_t>(bits), 0xFFFFFF);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image->PutPixel(DesignPixel(bits, seed, x, y), x, y);
        }
    }
    return image;
}

// Whether every pixel is the pattern's.
inline bool HasDesign(CRasterImage& image, int seed)
{
    const int bits = image.GetBitsPerPixel();
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            uint32_t v = 0;
            image.GetPixel(v, x, y);
            if (v != DesignPixel(bits, seed, x, y)) {
                return false;
            }
        }
    }
    return true;
}

// Writes a design file in the format of the path's extension.
inline void WriteDesign(const std::string& path, int width, int height, int bits, int seed)
{
    auto image = MakeDesign(width, height, bits, seed);
    if (GetImageFileType(path) == FILE_TYPE_CVF) {
        image->SetReader(std::make_unique<CImageFile>());
        static_cast<CImageFile*>(image->m_pReader.get())->SaveCvf(path, *image, CVF_SAVE_NEW_BACKING);
    } else {
        CImageFile codec;
        codec.SaveImage(path, *image, FILE_TYPE_NONE);
    }
}

// A private folder and tile cache, the program's strings, and a host that
// records the messages shown.
class DesignTest : public CacheTest {
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        RegisterAppStrings();
        SetLanguage(Language::English);
    }
    std::string Dir() const { return m_dir.Folder(); }
    std::string At(const std::string& name) const { return m_dir.Folder() + name; }

    TempFolder m_dir;
    CRecordingHost m_host;
};

} // namespace corvale::test
