/*
 * Turns the attribute block into its 208 stored bytes and back. One field visitor fixes the order
 * for both directions; each lambda moves a byte offset on by 4 per field, and the reserved bytes
 * come last.
 */
#include "engine/formats/LayerInfoBlock.h"

#include <algorithm>
#include <cstring>

#include "engine/formats/ByteOrder.h"

namespace corvale {

namespace {

// The block's 32-bit fields in stored order, reserved bytes excluded.
constexpr size_t kFieldCount = 3 + 2 * LayerInfoBlock::kRanges + 5;

// Block deduces as const for WriteTo and non-const for ReadFrom, so both walk the same order.
// Reordering these calls changes the stored layout.
template <class Block, class Field> void ForEachField(Block& block, Field&& field)
{
    field(block.m_crInk);
    field(block.m_nSeparationKind);
    field(block.m_nSeparatedCount);
    for (auto& range : block.m_ranges) {
        field(range.m_nFirst);
        field(range.m_nCount);
    }
    field(block.m_nShiftNumerator);
    field(block.m_nShiftDenominator);
    field(block.m_nRepeatMode);
    field(block.m_nMaskCount[0]);
    field(block.m_nMaskCount[1]);
}

static_assert(kFieldCount * 4 + 16 == LayerInfoBlock::kSize);

} // namespace

void LayerInfoBlock::WriteTo(uint8_t* out) const
{
    size_t at = 0;
    ForEachField(*this, [&](const int32_t& v) {
        PutLE32s(out + at, v);
        at += 4;
    });
    std::memcpy(out + at, m_reserved, sizeof m_reserved);
}

void LayerInfoBlock::ReadFrom(const uint8_t* in, size_t length)
{
    length = std::min(length, kSize);
    size_t at = 0;
    ForEachField(*this, [&](int32_t& v) {
        if (at + 4 <= length) {
            v = GetLE32s(in + at);
        } else if (at < length) {
            // A block cut inside a field keeps the field's low stored bytes.
            uint8_t bytes[4];
            PutLE32s(bytes, v);
            std::memcpy(bytes, in + at, length - at);
            v = GetLE32s(bytes);
        }
        // The offset moves on even past the input's end, so a short input leaves the later fields
        // and the reserved bytes alone: with length 10, two fields load whole and the third takes
        // two bytes.
        at += 4;
    });
    if (at < length) {
        std::memcpy(m_reserved, in + at, length - at);
    }
    if (m_nShiftDenominator == 0) {
        m_nShiftDenominator = 1;
    }
}

} // namespace corvale
