// Curve files come from anywhere: a reading must end in one of its three
// answers, take at most 64 rows, leave the curves as they were unless it
// read them, and what it read must write out and read back the same.
#include "driver/CurveFile.h"
#include "driver/models/ModelProfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace corvale;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

std::string TempPath(const char* name)
{
    return "/tmp/corvale-fuzz-" + std::to_string(::getpid()) + "-" + name;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = TempPath("in.crv");
    static const std::string output = TempPath("out.crv");
    if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    for (const CModelProfile* model : {&kR920A, &kQXR580}) {
        SelectModel(*model);
        for (ECurveKind kind : {ECurveKind::Voltage, ECurveKind::Viscosity}) {
            CCurveSet curves;
            curves[0].Insert(-1, -1);
            const ECurveRead result = ReadCurveFile(input, kind, curves);
            if (result != ECurveRead::Read) {
                Require(curves[0].Count() == 1 && curves[1].Count() == 0);
                continue;
            }
            for (const CHeadCurve& c : curves)
                Require(c.IsValid() && c.Count() <= CHeadCurve::kMaxPoints && c.Count() == curves[0].Count());
            std::vector<CCurveRow> rows;
            Require(VoltageFileRows(curves, rows));
            Require(WriteVoltageFileRows(output, rows));
            CCurveSet back;
            Require(ReadCurveFile(output, ECurveKind::Voltage, back) == ECurveRead::Read);
            for (int c = 0; c < 4; ++c)
                Require(back[c].Count() == curves[c].Count());
        }
    }
    SelectModel(kR920A);
    return 0;
}
