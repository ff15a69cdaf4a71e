#include "emulator/PrintedPlanes.h"

#include <algorithm>
#include <cmath>

namespace corvale::emulator {

namespace {

constexpr int kNozzles = 126;

// Byte of a record that carries window row r: heads in 128-byte blocks, the
// last head block first, each [0, its rows 125 down to 0, 0].
int RecordByte(int recordBytes, int r)
{
    const int blocks = recordBytes / 128;
    const int head = r / kNozzles;
    const int block = blocks - 1 - head;
    return block * 128 + 126 - r % kNozzles;
}

} // namespace

double UnitsPerNozzle(const EmulatorOptions& options)
{
    if (options.model == PrinterModel::FourHead)
        return 2201.0 / kNozzles;
    if (options.identity[1] == 0x56)
        return 4101.0 / kNozzles;
    if (options.identity[3] == 0x04)
        return 6201.0 / kNozzles;
    return (14800.0 / 3.0) / kNozzles;
}

PrintedPlanes RebuildPlanes(const EmulatedJob& job, const EmulatorOptions& printer, const PlaneGeometry& g)
{
    PrintedPlanes out;
    out.width = g.width;
    out.height = g.height;
    out.stride = (g.width + 7) / 8;
    for (auto& plane : out.planes)
        plane.assign(size_t(out.stride) * size_t(g.height), 0);
    for (auto& count : out.counts)
        count.assign(size_t(g.width) * size_t(g.height), 0);
    const int recordBytes = job.recordBytes;
    const int perPass = job.recordsPerPass;
    const bool fourHead = printer.model == PrinterModel::FourHead;
    // A record holds whole head blocks, at most one head per colour (four-head
    // printer) or three; any other size announced with 0x20 prints nothing.
    const int maxRecordBytes = fourHead ? 128 : 3 * 128;
    if (recordBytes < 128 || recordBytes % 128 != 0 || recordBytes > maxRecordBytes || perPass <= 0 ||
        job.feeds.empty())
        return out;
    const int windowRows = recordBytes / 128 * kNozzles;
    const double unitsPerNozzle = g.unitsPerNozzle > 0 ? g.unitsPerNozzle : UnitsPerNozzle(printer);
    const size_t passBytes = size_t(perPass) * size_t(recordBytes);
    // Only what the printer printed is on the paper, not what waits in its buffer.
    const uint64_t printed = std::min<uint64_t>(job.stream.size(), job.printedBytes);
    out.passes = static_cast<int>(printed / passBytes);

    // Each feed lands on whole plane rows, so rounding does not pile up over a long job.
    long top = 0;
    for (int p = 0; p < out.passes; ++p) {
        const int sub = p % static_cast<int>(job.feeds.size());
        const bool forward = !job.bidirectional || p % 2 == 0;
        const int phase = g.phases.empty() ? 0 : g.phases[p % g.phases.size()];
        const uint8_t* pass = job.stream.data() + size_t(p) * passBytes;
        for (int q = 0; q < perPass; ++q) {
            const int position = forward ? q : perPass - 1 - q;
            const int x = g.columnsPerRecord == 1 ? position : phase + g.columnsPerRecord * position;
            const uint8_t* record = pass + size_t(q) * size_t(recordBytes);
            for (int r = 0; r < windowRows; ++r) {
                const uint8_t nozzles = record[RecordByte(recordBytes, r)];
                if ((nozzles & 0xF0) == 0)
                    continue;
                for (int c = 0; c < 4; ++c) {
                    if ((nozzles & (0x80 >> c)) == 0)
                        continue;
                    const int head = fourHead ? c : 3 * c + r / kNozzles;
                    long column = x - g.maxX + g.headX[head] + (forward ? 0 : g.bicomp[head]);
                    if (fourHead)
                        column += g.slant[r];
                    const long planeRow = top + long(r) * g.rowsPerNozzle;
                    const long row = planeRow - (g.maxY - g.yOffset[c] + g.leadIn);
                    if (column < 0 || column >= g.width || row < 0 || row >= g.height) {
                        ++out.strayDots;
                        continue;
                    }
                    uint8_t& byte = out.planes[c][size_t(row) * out.stride + size_t(column) / 8];
                    const uint8_t bit = static_cast<uint8_t>(0x80 >> (column % 8));
                    if (byte & bit)
                        ++out.repeatedDots;
                    byte |= bit;
                    uint8_t& count = out.counts[c][size_t(row) * size_t(g.width) + size_t(column)];
                    count = static_cast<uint8_t>(std::min(count + 1, 255));
                }
            }
        }
        top += std::lround(job.feeds[sub] / unitsPerNozzle * g.rowsPerNozzle);
    }
    return out;
}

} // namespace corvale::emulator
