// What the printer put on the paper: the four colour planes rebuilt from a
// job's column records, feeds and directions. The printer knows its nozzle
// pitch; where its heads sit and how a mode interleaves are the geometry the
// job was made for, so the caller describes them.
#pragma once

#include "emulator/EmulatorOptions.h"
#include "emulator/PrinterFirmware.h"

#include <array>
#include <cstdint>
#include <vector>

namespace corvale::emulator {

struct PlaneGeometry {
    int width = 0;                // image pixels per row
    int height = 0;               // image rows
    int rowsPerNozzle = 1;        // plane rows between two nozzles of a head
    int columnsPerRecord = 1;     // 2 when a pass carries only the columns of its phase
    std::vector<int> phases;      // first column of each sub-pass, with columnsPerRecord 2
    double unitsPerNozzle = 0;    // feed units per nozzle pitch; 0: the printer's own
    std::array<int, 12> headX{};  // horizontal head offsets, by head (four-head build: by colour)
    std::array<int, 12> bicomp{}; // shift of backward passes, by head
    std::array<int, 126> slant{}; // four-head build: per nozzle row
    std::array<int, 4> yOffset{}; // vertical offset of each colour
    int maxX = 0;
    int maxY = 0;
    int leadIn = 0;
};

struct PrintedPlanes {
    int width = 0;
    int height = 0;
    int stride = 0;                             // (width + 7) / 8
    std::array<std::vector<uint8_t>, 4> planes; // cyan, magenta, yellow, black; 1 = ink
    std::array<std::vector<uint8_t>, 4> counts; // per pixel, how often it was inked (at most 255)
    int64_t strayDots = 0;                      // ink outside the image
    int64_t repeatedDots = 0;                   // ink on a pixel inked before
    int passes = 0;                             // complete passes printed

    bool Dot(int colour, int x, int y) const
    {
        return (planes[colour][size_t(y) * stride + x / 8] & (0x80 >> (x % 8))) != 0;
    }
    int Count(int colour, int x, int y) const { return counts[colour][size_t(y) * width + x]; }
    // Row y of a colour, (width + 7) / 8 bytes, most significant bit first.
    const uint8_t* Row(int colour, int y) const { return planes[colour].data() + size_t(y) * stride; }
};

// Feed units per nozzle pitch of the printer: its head length in feed units over 126 nozzles.
double UnitsPerNozzle(const EmulatorOptions& options);

PrintedPlanes RebuildPlanes(const EmulatedJob& job, const EmulatorOptions& printer, const PlaneGeometry& g);

} // namespace corvale::emulator
