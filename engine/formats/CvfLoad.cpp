#include "engine/formats/ImageFile.h"

namespace corvale {

void CImageFile::LoadCvf(const std::string&, CRasterImage&)
{
    throw static_cast<int>(ERR_NOT_SUPPORTED);
}

void CImageFile::ReadCvfInfo(const std::string&)
{
    throw static_cast<int>(ERR_NOT_SUPPORTED);
}

void CImageFile::SaveCvf(const std::string&, CRasterImage&, int)
{
    throw static_cast<int>(ERR_NOT_SUPPORTED);
}

void CImageFile::WriteCvfDirectory(int, int64_t, CRasterImage&)
{
    throw static_cast<int>(ERR_NOT_SUPPORTED);
}

} // namespace corvale
