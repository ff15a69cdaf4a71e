#include "engine/formats/ImageFile.h"

namespace corvale {

void CImageFile::BeginTiffWrite(const std::string&)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::WriteTiffRow(uint8_t*)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::EndTiffWrite()
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::ReadTiffInfo(const std::string&)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::BeginTiffRead(const std::string&)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::ReadTiffRow(uint8_t*)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::ReadTiffPlaneRow(uint8_t*)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::EndTiffRead()
{
    throw static_cast<int>(ERR_COMPRESSION);
}

} // namespace corvale
