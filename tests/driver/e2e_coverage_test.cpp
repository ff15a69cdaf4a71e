// Every head geometry the four-head printer's settings allow: each pixel of a
// full-ink design is printed exactly as often as the mode intends, in every
// mode and both directions, or the job is refused at its start. The printed
// planes are rebuilt by the emulated printer with the reference geometry.
#include "library_fixture.h"

namespace corvale::testing {
namespace {

// Times each pixel is printed, by mode: "2 PASS" twice, "6-3 PASS" three times.
constexpr int kIntended[7] = {1, 2, 2, 3, 3, 4, 1};

Design FullInk(int width, int height)
{
    Design d;
    d.width = width;
    d.height = height;
    d.stride = (width + 7) / 8;
    for (int c = 0; c < 4; ++c) {
        d.planes[c].assign(size_t(d.stride) * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                d.Set(c, x, y);
    }
    return d;
}

// Mode 6 sends only the columns of each pass's phase, which the printer
// places by its own phase order: a plane row is printed by two passes of
// opposite phase, at window rows j and j - 63, and both print the same image
// columns unless the slant at those rows has the same parity.
bool ModeSixCoverable(const reference::Settings& s)
{
    const reference::Geometry g = reference::Compute(s);
    for (int j = 63; j < 126; ++j)
        if ((g.slant[j] - g.slant[j - 63]) % 2 != 0)
            return false;
    return true;
}

class Coverage : public LibraryTest {};

TEST_F(Coverage, EveryPixelAsOftenAsTheModeIntendsForEverySlant)
{
    ::setenv("LC_ALL", "C", 1);
    const Design design = FullInk(64, 200);
    const int nozzle1X[] = {-40, 0, 1, 2, 20, 40, 62, 80, 82, 84, 90, 100, 120, 164};
    int refused = 0, printed = 0;
    for (int n1 : nozzle1X)
        for (int ignoreX : {0, 1})
            for (int mode = 0; mode < 7; ++mode)
                for (bool bidirectional : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "SysNozzle1X " << n1 << " INGOREPTX " << ignoreX
                                                      << " mode " << mode << (bidirectional ? " bi" : ""));
                    WriteIni("QXR580", {{"SysNozzle1X", n1}, {"INGOREPTX", ignoreX}, {"SysBiComp2X", -6}});
                    StartPrinter(PrinterModel::FourHead);
                    Load("QXR580");
                    m_library.SetMode(mode);
                    m_library.SetBidirection(bidirectional ? 1 : 0);
                    const reference::Settings r = ReferenceSettings(kQXR580, mode, bidirectional);
                    // Only a mode-6 geometry its fixed phases cannot cover may be refused.
                    const bool mayRefuse = mode == 6 && !ModeSixCoverable(r);
                    if (m_library.StartTask(design.width, design.height) != 1) {
                        EXPECT_TRUE(mayRefuse);
                        EXPECT_EQ(Messages(), std::vector<std::string>{"13\tError Parameter"});
                        // Refused before anything reached the printer.
                        EXPECT_TRUE(m_printer->Firmware().Commands().empty());
                        ++refused;
                        m_library.Free();
                        continue;
                    }
                    EXPECT_FALSE(mayRefuse);
                    ASSERT_TRUE(RunJob(design));
                    EXPECT_TRUE(Messages().empty());
                    EXPECT_EQ(Violations(), "");
                    const auto planes = Printed(kQXR580, mode, bidirectional, design.width, design.height);
                    EXPECT_EQ(planes.strayDots, 0);
                    int wrong = 0;
                    for (int c = 0; c < 4; ++c)
                        for (int y = 0; y < design.height; ++y)
                            for (int x = 0; x < design.width; ++x)
                                if (planes.Count(c, x, y) != kIntended[mode] && ++wrong <= 3)
                                    ADD_FAILURE() << "colour " << c << " pixel " << x << "," << y << " printed "
                                                  << planes.Count(c, x, y) << " times";
                    ++printed;
                    m_library.Free();
                }
    // The sweep reaches both outcomes.
    EXPECT_GT(refused, 0);
    EXPECT_GT(printed, 300);
}

// The nominal geometry's data stream is what it always was: the table's
// phases, a pass per phase, nothing moved.
TEST_F(Coverage, NominalGeometryKeepsTheTablesPhases)
{
    const Design design = FullInk(64, 60);
    for (int mode : {2, 4}) {
        SCOPED_TRACE(mode);
        StartPrinter(PrinterModel::FourHead);
        Load("QXR580");
        ASSERT_TRUE(PrintDesign(design, mode, false));
        const emulator::EmulatedJob& job = m_printer->Firmware().Job();
        const size_t passBytes = size_t(job.recordsPerPass) * job.recordBytes;
        // Every record of the first pass at the other phase than the table's is blank.
        const int phase = reference::kFourHead[mode].phases.empty() ? 0 : reference::kFourHead[mode].phases[0];
        for (int q = 0; q < job.recordsPerPass; ++q) {
            if (q % 2 == phase)
                continue;
            const uint8_t* record = job.stream.data() + size_t(q) * job.recordBytes;
            ASSERT_TRUE(std::all_of(record, record + job.recordBytes, [](uint8_t b) { return b == 0; })) << q;
        }
        ASSERT_GE(job.stream.size(), passBytes);
        m_library.Free();
    }
}

} // namespace
} // namespace corvale::testing
