// Tiled-format files from outside: the information reader and the lazy load,
// then a read of every tile small enough to bring in, must fail only with the
// codec's errors, never with an overrun.
#include "FuzzImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::WriteInput(data, size, ".cvf");
    if (path.empty())
        return 0;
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
