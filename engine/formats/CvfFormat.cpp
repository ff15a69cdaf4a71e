/*
 * Converts the header, directory entries and tile records between their structs and the bytes they
 * take in a file. Each WriteTo has a ReadFrom using the same offsets, so a changed offset must
 * change in both. Values are not validated here: the loader checks magic, counts and offsets, and
 * callers supply kSize bytes.
 */
#include "engine/formats/CvfFormat.h"

#include <cstring>

#include "engine/formats/ByteOrder.h"

namespace corvale {

void CvfHeader::WriteTo(uint8_t* out) const
{
    // The fields fill only 12 of the 92 bytes, and the save passes an uninitialised array, so
    // without this stray memory would reach the file.
    std::memset(out, 0, kSize);
    PutLE32(out, m_nMagic);
    PutLE32s(out + 4, m_nEntries);
    PutLE32s(out + 8, m_nDirectoryOffset);
}

CvfHeader CvfHeader::ReadFrom(const uint8_t* in)
{
    CvfHeader h;
    h.m_nMagic = GetLE32(in);
    h.m_nEntries = GetLE32s(in + 4);
    h.m_nDirectoryOffset = GetLE32s(in + 8);
    return h;
}

void CvfDirEntry::WriteTo(uint8_t* out) const
{
    const int32_t fields[] = {m_nTag, m_nCount, m_nOffset, m_nA, m_nB, m_nC, m_nD};
    for (size_t i = 0; i < 7; ++i) {
        PutLE32s(out + 4 * i, fields[i]);
    }
}

CvfDirEntry CvfDirEntry::ReadFrom(const uint8_t* in)
{
    CvfDirEntry e;
    e.m_nTag = GetLE32s(in);
    e.m_nCount = GetLE32s(in + 4);
    e.m_nOffset = GetLE32s(in + 8);
    e.m_nA = GetLE32s(in + 12);
    e.m_nB = GetLE32s(in + 16);
    e.m_nC = GetLE32s(in + 20);
    e.m_nD = GetLE32s(in + 24);
    return e;
}

void CvfTileRecord::WriteTo(uint8_t* out) const
{
    std::memset(out, 0, kSize);
    PutLE32s(out, m_nPresent);
    PutLE32s(out + 4, m_nLength);
    PutLE32s(out + 8, m_nCapacity);
    PutLE32s(out + 12, m_nCompressed);
    PutLE32s(out + 16, m_nOffset);
}

CvfTileRecord CvfTileRecord::ReadFrom(const uint8_t* in)
{
    CvfTileRecord r;
    r.m_nPresent = GetLE32s(in);
    r.m_nLength = GetLE32s(in + 4);
    r.m_nCapacity = GetLE32s(in + 8);
    r.m_nCompressed = GetLE32s(in + 12);
    r.m_nOffset = GetLE32s(in + 16);
    return r;
}

} // namespace corvale
