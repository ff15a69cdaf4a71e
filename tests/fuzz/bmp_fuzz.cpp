// BMP files from outside: the information reader and the load must fail
// only with the codec's errors, never with an overrun. Loads are limited to
// images of a few million pixels so that a header alone cannot ask for
// gigabytes of tiles.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/RasterImage.h"
#include "engine/formats/ImageFile.h"

namespace {

constexpr int64_t kMaxPixels = 1 << 22;

std::string InputPath()
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/bmp_fuzz_" + std::to_string(getpid()) +
           ".bmp";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = InputPath();
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    int64_t pixels = 0;
    try {
        corvale::CImageFile info;
        info.ReadInfo(path, 0);
        // Every row costs at least a row's work, however narrow the image.
        pixels = int64_t{std::max(info.m_nWidth, 64)} * info.m_nHeight;
    } catch (...) {
        return 0;
    }
    if (pixels > kMaxPixels) {
        return 0;
    }
    try {
        corvale::CRasterImage image;
        corvale::CImageFile codec;
        codec.LoadImage(path, image, 0);
    } catch (...) {
    }
    return 0;
}
