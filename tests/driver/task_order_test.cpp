// What the printer receives from a job, in order: the set-up commands of each
// build and their feeds, the ring, the releases, the pauses after status
// queries, and a blank row for a null row array.
#include "library_fixture.h"

#include <algorithm>

namespace corvale::testing {
namespace {

using emulator::Event;

// Each test writes the INI, starts the emulated printer and loads a build of the library, in that
// order, then drives a job through m_library. Afterwards it judges the job by the commands and
// events the printer's firmware recorded, by the sleeps of the host clock, or by the planes
// rebuilt from the stream. Tests that loop over builds free the library at the end of each turn,
// before the next build is loaded.
class TaskOrderTest : public LibraryTest {};

TEST_F(TaskOrderTest, SetupCommandsReleasesAndRingOfBothBuilds)
{
    struct Case {
        const char* library;
        PrinterModel printer;
        // The last code, 0x18, is the packet that announces how many feeds follow.
        std::vector<uint8_t> setup; // up to the feed count
        // Whether the first 0x87 comes before the ring request in the printer's event log.
        bool identifyBeforeRing;
    };
    const Case cases[] = {
        {"R920A", PrinterModel::TwelveHead, {0x87, 0x20, 0x5A, 0x40, 0x18}, true},
        {"QXR580", PrinterModel::FourHead, {0x87, 0x5A, 0x40, 0x18}, false},
    };
    const Design design = MakeDesign(64, 300, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        WriteIni(c.library, {{"HeadCounts", 1}});
        CPrinterEmulator& printer = StartPrinter(c.printer);
        Load(c.library);
        ASSERT_TRUE(PrintDesign(design, 4, true));

        std::vector<emulator::Packet> commands = printer.Firmware().Commands();
        // Stops the test here if too few commands came, since the loop and the feed count below
        // index the list unchecked.
        ASSERT_GT(commands.size(), c.setup.size());
        for (size_t i = 0; i < c.setup.size(); ++i)
            EXPECT_EQ(commands[i][0], c.setup[i]) << i;
        // Byte 2 of the announcing packet is the low byte of the feed count; that many more 0x18
        // packets must follow before 0x0A.
        const size_t feeds = commands[c.setup.size() - 1][2];
        size_t next = c.setup.size();
        for (size_t k = 0; k < feeds; ++k, ++next)
            EXPECT_EQ(commands[next][0], 0x18);
        ASSERT_LT(next + 1, commands.size());
        EXPECT_EQ(commands[next][0], 0x0A);
        // 0x0A carries the two-way flag, and the 0x08 right after it the number of passes.
        EXPECT_EQ(emulator::PacketInt(commands[next]), 1);
        EXPECT_EQ(commands[next + 1][0], 0x08);
        const int passes = emulator::PacketInt(commands[next + 1]);

        // 'Y' carries the running total, rising, up to the passes announced.
        int released = 0;
        for (const auto& p : commands)
            if (p[0] == 0x59) {
                // Strictly greater, starting from zero, so a release that repeats the last total
                // fails as well as one that falls.
                EXPECT_GT(emulator::PacketInt(p), released);
                released = emulator::PacketInt(p);
            }
        EXPECT_EQ(released, passes);
        // A job that printed to its end is closed without the end command 0x09.
        EXPECT_EQ(CommandsSent(0x09), 0);

        // The ring: ten blocks of 524288 bytes for a job this narrow.
        size_t ring = 0, identify = 0, index = 0;
        // Positions count from 1, which leaves 0 to mean that the event was not seen.
        for (const Event& e : printer.Firmware().Events()) {
            ++index;
            if (e.kind == Event::Control && e.code == usbctl::kPrepareRing) {
                ring = index;
                ASSERT_EQ(e.bytes.size(), 4u);
                EXPECT_EQ(GetU32(e.bytes.data()), 10u * 524288u);
            }
            if (e.kind == Event::Command && !e.bytes.empty() && e.bytes[0] == 0x87 && identify == 0)
                identify = index;
        }
        ASSERT_GT(ring, 0u);
        EXPECT_EQ(identify < ring, c.identifyBeforeRing);
        m_library.Free();
    }
}

TEST_F(TaskOrderTest, FeedCommandsCarryTheCompensatedFeedOfEachPrinter)
{
    struct Case {
        const char* library;
        PrinterModel printer;
        int printerType;
        // Counts from zero: 0 is one head per colour, 2 is three.
        int headCounts;
        double base; // feed base of the printer for one head per colour
    };
    const Case cases[] = {
        {"R920A", PrinterModel::TwelveHead, 0, 0, 14800.0 / 3.0},
        {"R920A", PrinterModel::TwelveHead, 0, 2, 14800.0 / 3.0},
        {"R920A", PrinterModel::TwelveHead, 1, 1, 6201.0},
        {"R920A", PrinterModel::TwelveHead, 2, 2, 4101.0},
        {"QXR580", PrinterModel::FourHead, 0, 0, 2201.0},
    };
    constexpr int kMode = 3, kMedia = 7, kCompensation = -123;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.library << " type " << c.printerType << " heads " << c.headCounts + 1);
        WriteIni(c.library, {{"HeadCounts", c.headCounts}, {"MediaNow", kMedia}});
        {
            // The compensation of the job's mode and media, beside decoys of its neighbours.
            std::ofstream ini(m_folder / (std::string(c.library) + ".INI"), std::ios::app);
            // The stream closes with this block, so the sections are written out before the
            // library is loaded.
            ini << "[Media7]\nXComp2=900\nXComp3=" << kCompensation << "\nXComp4=700\n[Media6]\nXComp3=500\n";
        }
        CPrinterEmulator& printer = StartPrinter(c.printer);
        // The printer type is part of the identity the printer reports, so it is set before the
        // library is loaded and the job starts.
        printer.Options().identity = emulator::IdentityOf(c.printer, c.printerType);
        Load(c.library);
        m_library.SetMode(kMode);
        ASSERT_EQ(m_library.StartTask(64, 50), 1);
        // StartTask alone sends every feed command, so the job can be dropped without writing a
        // row.
        m_library.CancelTask();
        EXPECT_TRUE(Messages().empty());

        const reference::PassRow& table =
            reference::Table(c.printer == PrinterModel::FourHead, c.headCounts + 1, kMode);
        const int passes = int(table.feeds.size());
        int feedTotal = 0;
        for (int feed : table.feeds)
            feedTotal += feed;
        const double base = c.base * (c.headCounts + 1);
        std::vector<emulator::Packet> feeds;
        for (const auto& p : printer.Firmware().Commands())
            if (p[0] == 0x18)
                feeds.push_back(p);
        // One packet with the count, then one for each feed of the table.
        ASSERT_EQ(feeds.size(), size_t(passes) + 1);
        EXPECT_EQ(feeds[0][1], 0);
        // The value is 24 bits, low byte first, in bytes 2 to 4; byte 1 is the index, 0 for the
        // count itself.
        EXPECT_EQ(feeds[0][2] | feeds[0][3] << 8 | feeds[0][4] << 16, passes);
        for (int k = 0; k < passes; ++k) {
            const auto& p = feeds[size_t(k) + 1];
            // The compensation is added once to the feed of all heads, then the sum is shared out
            // by the table's weights and rounded. With base 2201 and one head the sum is 2078;
            // four equal weights would give 519.5 each, sent as 520.
            const int expected = int((kCompensation + base) * table.feeds[k] / feedTotal + 0.5);
            // The index goes up in steps of four: 4, 8, 12.
            EXPECT_EQ(p[1], 4 * (k + 1)) << k;
            EXPECT_EQ(p[2] | p[3] << 8 | p[4] << 16, expected) << k;
        }
        m_library.Free();
    }
}

TEST_F(TaskOrderTest, EachStatusQueryOfAJobIsFollowedByItsPause)
{
    const Design design = MakeDesign(64, 400, 6);
    for (const auto& [library, model] :
         {std::pair{"R920A", PrinterModel::TwelveHead}, std::pair{"QXR580", PrinterModel::FourHead}}) {
        SCOPED_TRACE(library);
        const bool four = model == PrinterModel::FourHead;
        WriteIni(library, {{"HeadCounts", 0}});
        StartPrinter(model);
        Load(library);
        // Drops the sleeps made while starting and loading, so that only those of the job are
        // counted.
        g_hostClock.ClearSleeps();
        ASSERT_TRUE(PrintDesign(design, 1, false));
        const int queries = CommandsSent(0x89);
        const auto& sleeps = g_hostClock.Sleeps();
        const auto pauses = std::count(sleeps.begin(), sleeps.end(), 100u);
        // The job pauses 100 ms after every status query but the one that finds
        // it complete, so a host polling without pause does not flood the
        // printer; the four-head port adds 100 ms after every status reply.
        EXPECT_GT(queries, 2);
        // With five queries the twelve-head printer gives 4 pauses and the four-head one 9.
        EXPECT_EQ(pauses, (four ? 2 * queries : queries) - 1);
        m_library.Free();
    }
}

TEST_F(TaskOrderTest, ANullRowArrayIsOneBlankRow)
{
    Design design = MakeDesign(40, 50, 8);
    WriteIni("QXR580", {});
    StartPrinter(PrinterModel::FourHead);
    Load("QXR580");
    m_library.SetMode(0);
    ASSERT_EQ(m_library.StartTask(design.width, design.height), 1);
    for (int y = 0; y < design.height; ++y) {
        int answer = 0;
        // Zero means not yet, so the call is repeated; whatever else comes back ends the loop and
        // must be 1.
        while (answer == 0)
            answer = m_library.CanWriteNext();
        ASSERT_EQ(answer, 1);
        unsigned char* rows[4];
        for (int c = 0; c < 4; ++c)
            rows[c] = design.Row(c, y);
        // The array pointer itself is null for row 20, not the four plane pointers in it.
        ASSERT_EQ(m_library.WriteOne(y == 20 ? nullptr : rows), 1);
    }
    int answer = 0;
    while (answer == 0)
        answer = m_library.TaskFlush();
    ASSERT_EQ(answer, 1);
    // The design is blanked at row 20 to match. The null row must still take up its place, or the
    // rows after it would print one row too high and show up as differences.
    for (int c = 0; c < 4; ++c)
        std::fill_n(design.Row(c, 20), design.stride, 0);
    const auto printed = Printed(kQXR580, 0, false, design.width, design.height);
    EXPECT_EQ(printed.strayDots, 0);
    EXPECT_EQ(Differences(design, printed, {true, true, true, true}), 0);
    EXPECT_TRUE(Messages().empty());
}

} // namespace
} // namespace corvale::testing
