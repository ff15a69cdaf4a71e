// BMP files from outside, through the information reader and the row loader.
#include "FuzzImageFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::WriteInput(data, size, ".bmp");
    if (!path.empty())
        fuzz::ReadAndLoadRows(path);
    return 0;
}
