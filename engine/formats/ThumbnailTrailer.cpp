/*
 * Stores the trailer as five little-endian 32-bit fields at offsets 0 to 16 and loads them back
 * unchecked; IsValid is the separate test to run before the sides are used to size anything.
 */
#include "engine/formats/ThumbnailTrailer.h"

#include "engine/formats/ByteOrder.h"

namespace corvale {

void ThumbnailTrailer::WriteTo(uint8_t* out) const
{
    PutLE32(out, m_nMagic);
    PutLE32s(out + 4, m_nWidth);
    PutLE32s(out + 8, m_nHeight);
    PutLE32s(out + 12, m_nZero);
    PutLE32s(out + 16, m_nBlockLength);
}

ThumbnailTrailer ThumbnailTrailer::ReadFrom(const uint8_t* in)
{
    ThumbnailTrailer t;
    t.m_nMagic = GetLE32(in);
    t.m_nWidth = GetLE32s(in + 4);
    t.m_nHeight = GetLE32s(in + 8);
    t.m_nZero = GetLE32s(in + 12);
    t.m_nBlockLength = GetLE32s(in + 16);
    return t;
}

bool ThumbnailTrailer::IsValid() const
{
    // The sides are signed, so negative ones fail the lower bound; m_nZero and m_nBlockLength are
    // not tested.
    return m_nMagic == kMagic && m_nWidth >= kMinSide && m_nWidth <= kMaxSide && m_nHeight >= kMinSide &&
           m_nHeight <= kMaxSide;
}

} // namespace corvale
