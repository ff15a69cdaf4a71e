// CRasterImage::LoadFromFile lives with the codecs: the codec it creates stays
// as the image's reader when the file is in the tiled format.
#include "engine/RasterImage.h"
#include "engine/formats/ImageFile.h"

namespace corvale {

void CRasterImage::LoadFromFile(const std::string& path)
{
    SetReader(nullptr);
    SetReader(std::make_unique<CImageFile>());
    auto* codec = static_cast<CImageFile*>(m_pReader.get());
    const int type = codec->LoadImage(path, *this, FILE_TYPE_NONE);
    if (type == FILE_TYPE_CVF) {
        codec->FreeBuffers();
    } else {
        SetReader(nullptr);
    }
    m_nFileType = type;
    ValidateSeparation(*this);
}

} // namespace corvale
