#include "engine/formats/ImageFile.h"

namespace corvale {

void CImageFile::BeginPcxWrite(const std::string&)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::EncodePcxLine(const uint8_t*)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::EncodePcxPlane(const uint8_t*)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::EndPcxWrite()
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::BeginPcxRead(const std::string&)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::DecodePcxLine(uint8_t*)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::DecodePcxPlanes(uint8_t*)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::EndPcxRead()
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::ReadPcxInfo(const std::string&)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

} // namespace corvale
