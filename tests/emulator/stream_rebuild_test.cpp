// The driver's column builder writes the stream of a few passes; the
// emulated printer rebuilds what lands on the paper. Both sides are written
// from the record format apart, so each checks the other.
#include "driver/ColumnBuilder.h"
#include "driver/PlaneBuffer.h"
#include "driver/PrintBlock.h"
#include "driver/models/ModelProfile.h"
#include "emulator/PrintedPlanes.h"
#include "emulator/PrinterFirmware.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace corvale::emulator {
namespace {

// One job to send through both sides. Columns are taken in steps of xi, and pass p prints the
// phase phases[p % phases.size()], so each phase must be below xi for a dot to be expected. A list
// of four phases gives each of the four passes its own entry, and a list of one gives them all the
// same.
struct Case {
    const char* name;
    PrinterModel model;
    int xi;
    bool oneRecordPerColumn;
    int windowRows;
    int totalColumns;
    std::vector<int> phases;
    bool bidirectional;
};

TEST(StreamRebuild, PlanesComeBackAsTheWindowsOfEachPass)
{
    // Time moves only through Advance. The clock is a local registered by address, so it has to be
    // taken out again before the test returns.
    CVirtualClock clock;
    SetClock(&clock);
    const Case cases[] = {
        // 682 records a pass: the third pass starts with one record left in the block.
        {"twelve-head, three heads, interleaved",
         PrinterModel::TwelveHead,
         2,
         true,
         378,
         682,
         {0, 0, 1, 1},
         true},
        {"twelve-head, one head, one direction", PrinterModel::TwelveHead, 1, true, 126, 300, {0}, false},
        {"four-head, phase columns only", PrinterModel::FourHead, 2, false, 126, 3000, {0, 1, 1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectModel(c.model == PrinterModel::FourHead ? kQXR580 : kR920A);
        const CModelProfile& model = ActiveModel();
        const int passes = 4;
        // The seed is fixed, so each case gets the same dots on every run.
        std::mt19937 random(11);

        // Random windows per pass and colour.
        std::vector<std::array<std::unique_ptr<CPlaneBuffer>, 4>> windows(passes);
        for (auto& pass : windows) {
            for (auto& w : pass) {
                w = std::make_unique<CPlaneBuffer>(c.totalColumns);
                w->Allocate(c.windowRows);
                // ANDing two random values leaves each bit set with a chance of one in four.
                for (int r = 0; r < c.windowRows; ++r)
                    for (int i = 0; i < w->m_nStride; ++i)
                        w->Row(r)[i] = static_cast<uint8_t>(random() & random());
            }
        }

        CColumnBuilder& builder = theColumnBuilder;
        // The builder is shared by the whole process, so a fresh value drops what the previous
        // case left in it.
        builder = CColumnBuilder{};
        builder.BeginJob(c.xi, c.totalColumns, c.oneRecordPerColumn);
        const size_t blockBytes = size_t(model.recordsPerBlock) * model.recordBytes;
        // The outer vector may grow while slot points into its last block: moving a vector keeps
        // its heap buffer, so m_pData stays valid.
        std::vector<std::vector<uint8_t>> blocks;
        auto freshSlot = [&](CPrintBlock& slot) {
            blocks.emplace_back(blockBytes, 0);
            slot.m_pData = blocks.back().data();
            slot.m_nRecordsFilled = 0;
        };
        CPrintBlock slot;
        freshSlot(slot);
        // The slot is not renewed between passes, so a pass may begin in the middle of a block. In
        // the first case two passes of 682 records fill 1364.
        for (int p = 0; p < passes; ++p) {
            builder.SetColumnSources(windows[p][0].get(), windows[p][1].get(), windows[p][2].get(),
                                     windows[p][3].get());
            builder.BeginPass(c.phases[p % c.phases.size()], !c.bidirectional || p % 2 == 0);
            // A pass is over only when the builder has finished it and also carries no record that
            // still has to go into a block.
            while (!builder.PassFinished() || builder.CarriesRecord()) {
                slot.BuildColumns();
                // This is tested before the end of the pass, so the next pass always finds a slot
                // with room.
                if (slot.m_nRecordsFilled >= model.recordsPerBlock)
                    freshSlot(slot);
                if (builder.PassFinished() && !builder.CarriesRecord())
                    break;
            }
        }

        // The second form applies to phase columns only: 3000 columns at xi 2 give 1500 records.
        const int recordsPerPass = c.oneRecordPerColumn ? c.totalColumns : c.totalColumns / c.xi;
        EmulatorOptions options = EmulatorOptions::ForModel(c.model);
        CPrinterFirmware printer(options);
        const double unitsPerRow = UnitsPerNozzle(options);
        auto send = [&](uint8_t code, int32_t v) { printer.ReceivePacket(MakePacket(code, v)); };
        if (c.model == PrinterModel::TwelveHead)
            send(0x20, 384);
        send(0x5A, recordsPerPass);
        send(0x40, 0);
        Packet count{0x18, 0, 1, 0, 0, 0};
        // The feed is the height of one window, rounded to whole units and stored low byte first
        // in bytes 2 to 4.
        const auto feed = static_cast<uint32_t>(std::lround(c.windowRows * unitsPerRow));
        Packet feedPacket{0x18, 4, uint8_t(feed), uint8_t(feed >> 8), uint8_t(feed >> 16), 0};
        // The last byte makes the six bytes sum to 0 modulo 256. For the count packet 0x18 + 1 =
        // 0x19, so it becomes 0xE7.
        for (Packet* packet : {&count, &feedPacket}) {
            uint8_t sum = 0;
            for (int i = 0; i < 5; ++i)
                sum = static_cast<uint8_t>(sum + (*packet)[i]);
            (*packet)[5] = static_cast<uint8_t>(0x100 - sum);
            printer.ReceivePacket(*packet);
        }
        send(0x0A, c.bidirectional ? 1 : 0);
        send(0x08, passes);
        for (const auto& block : blocks) {
            clock.Advance(10000);
            ASSERT_TRUE(printer.AcceptBlock(block.data(), block.size()));
        }
        send(0x59, passes);
        clock.Advance(10000);
        EXPECT_TRUE(printer.JobEnded());
        EXPECT_TRUE(printer.Violations().empty());

        // As the feed equals the window height, the passes lie below each other without overlap,
        // and row r of pass p is row p * windowRows + r.
        PlaneGeometry g;
        g.width = c.totalColumns;
        g.height = passes * c.windowRows;
        g.columnsPerRecord = c.oneRecordPerColumn ? 1 : c.xi;
        g.phases = c.phases;
        const PrintedPlanes planes = RebuildPlanes(printer.Job(), options, g);
        EXPECT_GE(planes.passes, passes);
        EXPECT_EQ(planes.strayDots, 0);
        EXPECT_EQ(planes.repeatedDots, 0);
        int64_t wrong = 0, dots = 0;
        for (int p = 0; p < passes; ++p) {
            const int phase = c.phases[p % c.phases.size()];
            for (int col = 0; col < 4; ++col)
                for (int r = 0; r < c.windowRows; ++r)
                    for (int x = 0; x < c.totalColumns; ++x) {
                        // Bit 0x80 is the leftmost column. With xi 2 and phase 1, x = 9 tests 0x40
                        // of byte 1, while x = 8 expects no dot whatever the window holds.
                        const bool ink =
                            (windows[p][col]->Row(r)[x / 8] & (0x80 >> (x % 8))) != 0 && x % c.xi == phase;
                        dots += ink;
                        wrong += ink != planes.Dot(col, x, p * c.windowRows + r);
                    }
        }
        // Without this, two blank sides would also agree.
        EXPECT_GT(dots, 1000);
        EXPECT_EQ(wrong, 0);
    }
    SelectModel(kR920A);
    SetClock(nullptr);
}

} // namespace
} // namespace corvale::emulator
