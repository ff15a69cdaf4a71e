// Tiled-format files from outside: the information reader and the lazy load,
// then a read of every tile small enough to bring in, must fail only with the
// codec's errors, never with an overrun.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/RasterImage.h"
#include "engine/formats/ImageFile.h"

namespace {

std::string InputPath()
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/cvf_fuzz_" + std::to_string(getpid()) +
           ".cvf";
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
    try {
        corvale::CImageFile info;
        info.ReadInfo(path, 0);
    } catch (...) {
    }
    try {
        corvale::CRasterImage image;
        image.LoadFromFile(path);
        for (int i = 0; i < image.GetTileCount(); ++i) {
            corvale::CRasterTile& tile = image.GetTile(i);
            if (tile.m_nRawSize <= (1 << 20)) {
                uint32_t value = 0;
                image.GetPixel(value, tile.m_nFirstColumn, tile.m_nFirstRow);
            }
        }
    } catch (...) {
    }
    return 0;
}
