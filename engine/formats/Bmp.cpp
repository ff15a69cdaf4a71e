#include "engine/formats/ImageFile.h"

namespace corvale {

void CImageFile::BeginBmpWrite(const std::string&)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::WriteBmpRow(const uint8_t*)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::EndBmpWrite()
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::BeginBmpRead(const std::string&)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::ReadBmpRow(uint8_t*)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::EndBmpRead()
{
    throw static_cast<int>(ERR_COMPRESSION);
}

void CImageFile::ReadBmpInfo(const std::string&)
{
    throw static_cast<int>(ERR_COMPRESSION);
}

} // namespace corvale
