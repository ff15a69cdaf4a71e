// Shared by the image-reader fuzz targets: every input becomes a file of the
// format's extension, since the codec chooses its reader by the name.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/RasterImage.h"
#include "engine/formats/ImageFile.h"

namespace fuzz {

// Writes the input to a per-process file; empty when it cannot.
inline std::string WriteInput(const uint8_t* data, size_t size, const char* extension)
{
    static const std::string path = [extension] {
        const char* folder = std::getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/corvale_fuzz_" +
               std::to_string(getpid()) + extension;
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return {};
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

// The information reader, then a full load of images of a few million pixels
// at most, so that a header alone cannot ask for gigabytes of tiles. Both may
// fail only with the codec's errors, never with an overrun.
inline void ReadAndLoadRows(const std::string& path)
{
    constexpr int64_t kMaxPixels = 1 << 22;
    int64_t pixels = 0;
    try {
        corvale::CImageFile info;
        info.ReadInfo(path, 0);
        // Every row costs at least a row's work, however narrow the image.
        pixels = int64_t{std::max(info.m_nWidth, 64)} * info.m_nHeight;
    } catch (...) {
        return;
    }
    if (pixels > kMaxPixels)
        return;
    try {
        corvale::CRasterImage image;
        corvale::CImageFile codec;
        codec.LoadImage(path, image, 0);
    } catch (...) {
    }
}

} // namespace fuzz
