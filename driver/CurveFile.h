// The curve files of the head-control dialog: voltage files (.crv), read and
// written, and viscosity files (.ink), read only. Plain text: a header line
// naming the columns, then rows of five numbers (temperature, then cyan,
// magenta, yellow and black) separated by any white space. Numbers are read
// and written in the C locale's notation whatever the process's locale.
#pragma once

#include "driver/HeadCurve.h"

#include <array>
#include <filesystem>
#include <vector>

namespace corvale {

// One curve per colour: cyan, magenta, yellow, black.
using CCurveSet = std::array<CHeadCurve, 4>;

enum class ECurveKind { Voltage, Viscosity };

enum class ECurveRead {
    Read,         // every colour's curve is valid
    NotRead,      // the file does not open or its header lacks a keyword in place
    TooFewPoints, // a colour's curve is not valid
};

// Reading stops at the first row that is not five numbers (nan and inf are
// not numbers) or at 64 rows. `curves` changes only when the answer is Read.
ECurveRead ReadCurveFile(const std::filesystem::path& path, ECurveKind kind, CCurveSet& curves);

// One row of a voltage file.
struct CCurveRow {
    double temperature;
    std::array<double, 4> values;
};

// The rows a voltage file holds for these curves: their points when the four
// share their temperatures, otherwise every temperature of any of them, in
// ascending order, with each curve evaluated there. False when that is more
// rows than a curve can read back (64).
bool VoltageFileRows(const CCurveSet& curves, std::vector<CCurveRow>& rows);

// Replaces the file atomically; false when it cannot be written.
bool WriteVoltageFileRows(const std::filesystem::path& path, const std::vector<CCurveRow>& rows);

} // namespace corvale
