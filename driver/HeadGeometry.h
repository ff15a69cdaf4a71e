// The head geometry that Important Setup reads from the printer (commands
// 0xD0 to 0xD3) and writes to it (0x50 to 0x53).
//
// Twelve-head build: 0x50 carries the guard value, which 0xD0 must answer
// before anything read counts; 0x51 the group offsets of C, M, Y, K and
// 0x52, 0x53 the first eight head positions, each a signed byte, the
// positions relative to 0, 240, 481, 721, 962, 1202, 1443, 1683.
// Four-head build: 0x50 the position of head C, 0x51 to 0x53 position and
// height of heads M, Y, K, 16 bits each, little-endian (positions unsigned,
// heights signed).
#pragma once

#include <array>
#include <cstdint>

namespace corvale {

class CPrinterPort;

struct CHeadGeometry {
    // Twelve-head build: C1 .. K3; four-head build: C, M, Y, K.
    std::array<int, 12> x{};
    // Group offsets (twelve-head build) or head heights (four-head build) of C, M, Y, K.
    std::array<int, 4> y{};
};

constexpr int32_t kHeadGeometryGuard = 0x4D4F4547; // "GEOM"

// True when every value sent fits its field of the packets.
bool HeadGeometryFits(const CHeadGeometry& geometry);

// Sends the four read commands; true and `geometry` updated when the printer
// answered all of them (and, twelve-head build, matched the guard value).
// Raises the port's error codes; nothing changes when it raises.
bool ReadHeadGeometry(CPrinterPort& port, CHeadGeometry& geometry);
// The caller checked HeadGeometryFits. Raises the port's error codes.
void WriteHeadGeometry(CPrinterPort& port, const CHeadGeometry& geometry);

} // namespace corvale
