/*
 * Turns a layer's attributes into ready-to-show strings, each paired with the id of the control
 * that displays it. ImageInfoTexts reads the image, takes the wording from the string table,
 * mostly through Format, and appends the pairs in the order of kImageInfoControls. It touches no
 * widgets, so the caller places the texts.
 */
#include "app/dialogs/ImageInfo.h"

#include <cstdint>
#include <cstdio>

#include "engine/RasterImage.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"
#include "resources/engine/EngineStrings.h"

namespace corvale {

namespace {

// Prints twice: once into no buffer to learn the length, then into a string of that size. The
// format comes from the string table at run time, so the compiler cannot check that the arguments
// match its conversions.
template <class... Args> std::string Format(int id, Args... args)
{
    const std::string format = LoadString(id);
    const int length = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (length <= 0)
        return {};
    std::string text(size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), args...);
    // Drops the terminating zero that the buffer needed room for.
    text.resize(size_t(length));
    return text;
}

const char* TypeExtension(int fileType)
{
    switch (fileType) {
    case 1: return ".pcx";
    case 2: return ".tif";
    case 3: return ".bmp";
    case 4: return ".cvf";
    case 5: return ".grp";
    default: return "";
    }
}

} // namespace

std::vector<std::pair<int, std::string>> ImageInfoTexts(const CRasterImage* image)
{
    if (image == nullptr)
        return {};
    const CRasterImage& a = *image;
    const int w = a.GetWidth();
    const int h = a.GetHeight();
    const int bits = a.GetBitsPerPixel();
    const double d = a.m_nResolution;
    std::vector<std::pair<int, std::string>> texts;
    texts.emplace_back(1268, Format(IDS_INFO_FILE_NAME, a.m_strName.c_str()) + TypeExtension(a.m_nFileType));
    texts.emplace_back(1158, a.m_nSeparationKind == 1 || a.m_nSeparationKind == 2
                                 ? Format(IDS_SEPARATED, a.m_nSeparatedCount)
                                 : LoadString(IDS_NOT_SEPARATED));
    texts.emplace_back(1170, Format(IDS_INFO_RESOLUTION, a.m_nResolution));
    texts.emplace_back(1175, Format(IDS_INFO_BIT_COUNT, bits) + LoadString(bits == 1 ? IDS_BIT : IDS_BITS));
    // A resolution of 0 (a damaged file) has no physical size.
    const double inchW = d > 0 ? w / d : 0.0;
    const double inchH = d > 0 ? h / d : 0.0;
    // Millimetres come before inches: 600 pixels at a resolution of 300 are 2 inches, or 50.8 mm.
    texts.emplace_back(1171, Format(IDS_INFO_SIZE, w, h, inchW * 25.4, inchH * 25.4, inchW, inchH));
    // Widened before multiplying so large layers do not overflow int, then rounded up: 1000 x 1000
    // at 8 bits is 1,000,000 bytes, shown as 977.
    const int64_t kilobytes = (int64_t(w) * int64_t(h) * bits / 8 + 1023) / 1024;
    // The figure passes int's range for the largest layers: printed as a 64-bit number.
    std::string memory = LoadString(IDS_INFO_MEMORY);
    if (const size_t at = memory.find("%0d"); at != std::string::npos)
        memory.replace(at, 3, std::to_string(kilobytes));
    texts.emplace_back(1172, memory);
    // The mode is an offset from the first id, so the mode strings must keep consecutive ids in
    // mode order.
    std::string repeat = LoadString(IDS_INFO_REPEAT_MODE) + LoadString(IDS_REPEAT_MODE_FIRST + a.m_nRepeatMode);
    if (a.m_nRepeatMode == 1 || a.m_nRepeatMode == 2) {
        char shift[48];
        std::snprintf(shift, sizeof shift, "(%d/%d)", a.m_nRepeatShiftNum, a.m_nRepeatShiftDen);
        repeat += shift;
    }
    texts.emplace_back(1173, repeat);
    // One non-empty mask list of the two is enough.
    const bool masked = !a.m_maskList[0].empty() || !a.m_maskList[1].empty();
    texts.emplace_back(1174, LoadString(masked ? IDS_INFO_MASKING : IDS_INFO_NO_MASKING));
    return texts;
}

} // namespace corvale
