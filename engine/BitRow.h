// Primitives on packed one-bit rows: eight pixels per byte, most significant
// bit first. A run of n bits starts at a bit offset of its first byte (bit 0
// is the top bit); offsets of 8 or more are taken as offset / 8 whole bytes
// further on. Every bit outside the run keeps its value unless a function
// says otherwise. n <= 0 touches nothing. Nothing here allocates.
#pragma once

#include <cstdint>

namespace corvale {

// Destination run := source run.
void CopyBits(uint8_t* dst, const uint8_t* src, int dstBit, int srcBit, int n);

// Packs n bytes (0 clear, anything else set) into the run at dstBit.
void BytesToBits(uint8_t* dst, const uint8_t* bytes, int dstBit, int n);
// Unpacks the run at srcBit into n bytes of 0 or 1.
void BitsToBytes(uint8_t* bytes, const uint8_t* src, int srcBit, int n);

void SetBitRun(uint8_t* dst, int bit, int n);
void ClearBitRun(uint8_t* dst, int bit, int n);

// Destination run OR= / AND= the source's first n bits.
void OrBits(uint8_t* dst, const uint8_t* src, int dstBit, int n);
void AndBits(uint8_t* dst, const uint8_t* src, int dstBit, int n);

// Destination run OR= / XOR= / AND= the source run.
void OrBitsAt(uint8_t* dst, const uint8_t* src, int dstBit, int srcBit, int n);
void XorBitsAt(uint8_t* dst, const uint8_t* src, int dstBit, int srcBit, int n);
void AndBitsAt(uint8_t* dst, const uint8_t* src, int dstBit, int srcBit, int n);

// The 256-entry table that maps a byte to the byte with its bit order reversed.
const uint8_t* BitReversalTable();

// The row holds n bits followed by zero bits; afterwards it holds 2n bits: the
// first n, then the same n in reverse order. The row must have room for
// (2n + 7) / 8 bytes. table: a bit-reversal table as above.
void MirrorBits(uint8_t* row, int n, const uint8_t* table);

// Writes the source's first n bits, last bit first, to the destination from
// dstBit. The first destination byte is combined by OR (the bits before dstBit
// stay); the following bytes are overwritten, so the bits after the run in its
// last byte become 0 (unless that is also the first byte).
void MirrorBitsOr(uint8_t* dst, int dstBit, const uint8_t* src, int n, const uint8_t* table);

// Each source byte value b stands for the k bytes table[k * b] .. table[k * b + k - 1].
// Writes exactly (n * k + 7) / 8 bytes: the start of the sequence that the
// source's (n + 7) / 8 bytes give. dst may be src itself (the sequence is
// produced from the last source byte backwards); other overlaps are not allowed.
void ExpandBits(uint8_t* dst, const uint8_t* src, int n, int k, const uint8_t* table);

} // namespace corvale
