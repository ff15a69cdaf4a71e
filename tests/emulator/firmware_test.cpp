// The emulated printer itself: the job grammar it checks, its banks, sensors
// and head geometry, the end of a job, and the planes it rebuilds.
#include "emulator/PrintedPlanes.h"
#include "emulator/PrinterFirmware.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace corvale::emulator {
namespace {

class Firmware : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&m_clock); }
    void TearDown() override { SetClock(nullptr); }

public:
    // Sends a packet and reads its reply after the printer's latency.
    Packet Send(CPrinterFirmware& printer, uint8_t code, int32_t value)
    {
        printer.ReceivePacket(MakePacket(code, value));
        m_clock.Advance(printer.Options().replyLatencyMs);
        std::vector<uint8_t> bytes = printer.ReadReply(6);
        Packet reply{};
        std::copy(bytes.begin(), bytes.end(), reply.begin());
        EXPECT_EQ(bytes.size(), 6u);
        EXPECT_TRUE(PacketValid(reply));
        return reply;
    }
    Packet SendBytes(CPrinterFirmware& printer, Packet packet)
    {
        uint8_t sum = 0;
        for (int i = 0; i < 5; ++i)
            sum = static_cast<uint8_t>(sum + packet[i]);
        packet[5] = static_cast<uint8_t>(0x100 - sum);
        printer.ReceivePacket(packet);
        m_clock.Advance(printer.Options().replyLatencyMs);
        std::vector<uint8_t> bytes = printer.ReadReply(6);
        Packet reply{};
        std::copy(bytes.begin(), bytes.end(), reply.begin());
        return reply;
    }

    // The record size goes to a twelve-head printer over the USB device only.
    void SetUpJob(CPrinterFirmware& printer, int columns, std::vector<int32_t> feeds, int passes, bool bidi,
                  bool recordSize = true)
    {
        Send(printer, 0x87, 0);
        if (printer.Options().model == PrinterModel::TwelveHead && recordSize)
            Send(printer, 0x20, 384);
        Send(printer, 0x5A, columns);
        Send(printer, 0x40, 0);
        SendBytes(printer, {0x18, 0, uint8_t(feeds.size()), 0, 0, 0});
        for (size_t k = 0; k < feeds.size(); ++k)
            SendBytes(printer, {0x18, uint8_t(4 * (k + 1)), uint8_t(feeds[k]), uint8_t(feeds[k] >> 8),
                                uint8_t(feeds[k] >> 16), 0});
        Send(printer, 0x0A, bidi ? 1 : 0);
        Send(printer, 0x08, passes);
    }

protected:
    CVirtualClock m_clock;
};

TEST_F(Firmware, AWellFormedJobLeavesNoViolationsAndEndsWhenPrinted)
{
    EmulatorOptions options = EmulatorOptions::ForModel(PrinterModel::TwelveHead);
    options.bytesPerSecond = 1000;
    CPrinterFirmware printer(options);
    SetUpJob(printer, 8, {4933}, 2, true);
    EXPECT_TRUE(printer.Job().announced);
    EXPECT_EQ(printer.Job().recordsPerPass, 8);
    EXPECT_EQ(printer.Job().feeds, std::vector<uint32_t>{4933});

    // Pass 0 forward: cyan in window row 5 at record 3. Pass 1 backward: black
    // in window row 130 (the second head) at record 0, which is column 7.
    std::vector<uint8_t> stream(2 * 8 * 384, 0);
    stream[3 * 384 + 382 - 5] = 0x80;
    stream[8 * 384 + 380 - 130] = 0x10;
    ASSERT_TRUE(printer.AcceptBlock(stream.data(), stream.size()));
    EXPECT_EQ(PacketInt(Send(printer, 0x59, 1)), 1);
    Send(printer, 0x59, 2);
    EXPECT_EQ(PacketInt(Send(printer, 0x89, 0)), 0); // still printing
    m_clock.Advance(7000);
    EXPECT_EQ(PacketInt(Send(printer, 0x89, 0)), 19);
    Send(printer, 0x09, 0);
    EXPECT_TRUE(printer.Violations().empty()) << printer.Violations().front();

    PlaneGeometry g;
    g.width = 8;
    g.height = 300;
    PrintedPlanes planes = RebuildPlanes(printer.Job(), printer.Options(), g);
    EXPECT_EQ(planes.passes, 2);
    EXPECT_TRUE(planes.Dot(0, 3, 5));
    EXPECT_TRUE(planes.Dot(3, 7, 126 + 130));
    int dots = 0;
    for (int c = 0; c < 4; ++c)
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                dots += planes.Dot(c, x, y);
    EXPECT_EQ(dots, 2);
    EXPECT_EQ(planes.strayDots, 0);
}

TEST_F(Firmware, AJobOverWithoutAnEndCommandLeavesThePrinterReadyForTheNext)
{
    // A job that printed to the end, and one whose end the printer reported
    // early, are closed by the driver without 0x09; the next job must be
    // taken as a new one, not as commands out of order, also when it starts
    // with 'Z' as every job over the serial line does.
    for (PrinterModel model : {PrinterModel::TwelveHead, PrinterModel::FourHead}) {
        for (bool early : {false, true}) {
            SCOPED_TRACE(std::string(model == PrinterModel::FourHead ? "four-head" : "twelve-head") +
                         (early ? ", end reported early" : ", printed"));
            EmulatorOptions options = EmulatorOptions::ForModel(model);
            CPrinterFirmware printer(options);
            const int recordBytes = model == PrinterModel::TwelveHead ? 384 : 128;
            SetUpJob(printer, 4, {2201}, 2, false);
            if (early) {
                printer.Options().faults.insert(Fault::EarlyEnd);
            } else {
                std::vector<uint8_t> data(2 * 4 * recordBytes, 0);
                ASSERT_TRUE(printer.AcceptBlock(data.data(), data.size()));
                Send(printer, 0x59, 2);
                m_clock.Advance(1000);
            }
            EXPECT_EQ(PacketInt(Send(printer, 0x89, 0)), 19);
            printer.Options().faults.clear();

            // The next job comes over the serial line: no record size.
            SetUpJob(printer, 6, {2201, 2201}, 3, true, false);
            EXPECT_TRUE(printer.Violations().empty()) << printer.Violations().front();
            EXPECT_EQ(printer.FinishedJobs().size(), 1u);
            EXPECT_EQ(printer.Job().recordsPerPass, 6);
            EXPECT_EQ(printer.Job().recordBytes, recordBytes);
            EXPECT_EQ(printer.Job().passes, 3);
            EXPECT_FALSE(printer.Job().printed);
            EXPECT_EQ(PacketInt(Send(printer, 0x89, 0)), 0);
        }
    }
}

TEST_F(Firmware, APrinterThatCountsTheRecordsOnlyFollowsTheJobAlike)
{
    // qel-printer serves jobs of any length: it counts the records instead of
    // keeping them, and must check 'Y' and see the end of the job the same.
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "counted");
        EmulatorOptions options = EmulatorOptions::ForModel(PrinterModel::FourHead);
        options.keepStream = keep;
        CPrinterFirmware printer(options);
        SetUpJob(printer, 4, {2201}, 2, false);
        std::vector<uint8_t> pass(4 * 128, 0x80);
        ASSERT_TRUE(printer.AcceptBlock(pass.data(), pass.size()));
        Send(printer, 0x59, 2);
        ASSERT_EQ(printer.Violations().size(), 1u) << "'Y' ahead of the data";
        ASSERT_TRUE(printer.AcceptBlock(pass.data(), pass.size()));
        EXPECT_EQ(PacketInt(Send(printer, 0x89, 0)), 0);
        m_clock.Advance(1000);
        EXPECT_EQ(PacketInt(Send(printer, 0x89, 0)), 19);
        EXPECT_EQ(printer.Job().receivedBytes, 2 * pass.size());
        EXPECT_EQ(printer.Job().stream.size(), keep ? 2 * pass.size() : 0u);
    }
}

TEST_F(Firmware, RecordsOfASizeThePrinterCannotHaveAreNotDrawn)
{
    // A four-head printer told 384-byte records, or a twelve-head one told
    // more than three heads: the rebuild draws nothing instead of reading
    // head offsets that do not exist.
    for (PrinterModel model : {PrinterModel::FourHead, PrinterModel::TwelveHead}) {
        EmulatedJob job;
        job.recordBytes = model == PrinterModel::FourHead ? 384 : 1280;
        job.recordsPerPass = 2;
        job.feeds = {2201};
        job.stream.assign(size_t(2) * job.recordBytes, 0xF0);
        PlaneGeometry g;
        g.width = 8;
        g.height = 8;
        PrintedPlanes planes = RebuildPlanes(job, EmulatorOptions::ForModel(model), g);
        EXPECT_EQ(planes.passes, 0);
        EXPECT_EQ(planes.strayDots, 0);
    }
}

TEST_F(Firmware, DeparturesFromTheJobGrammarAreRecorded)
{
    struct Case {
        const char* name;
        PrinterModel model;
        std::function<void(Firmware&, CPrinterFirmware&)> run;
    };
    const Case cases[] = {
        {"'Y' above the announced passes", PrinterModel::TwelveHead,
         [](Firmware& t, CPrinterFirmware& p) {
             t.SetUpJob(p, 4, {4933}, 2, false);
             std::vector<uint8_t> data(3 * 4 * 384, 0);
             p.AcceptBlock(data.data(), data.size());
             t.Send(p, 0x59, 3);
         }},
        {"'Y' ahead of the data", PrinterModel::FourHead,
         [](Firmware& t, CPrinterFirmware& p) {
             t.SetUpJob(p, 4, {2201}, 2, false);
             std::vector<uint8_t> data(4 * 128, 0);
             p.AcceptBlock(data.data(), data.size());
             t.Send(p, 0x59, 2);
         }},
        {"'Y' going back", PrinterModel::FourHead,
         [](Firmware& t, CPrinterFirmware& p) {
             t.SetUpJob(p, 1, {2201}, 3, false);
             std::vector<uint8_t> data(3 * 128, 0);
             p.AcceptBlock(data.data(), data.size());
             t.Send(p, 0x59, 2);
             t.Send(p, 0x59, 1);
         }},
        {"'@' before 'Z'", PrinterModel::FourHead,
         [](Firmware& t, CPrinterFirmware& p) { t.Send(p, 0x40, 0); }},
        {"record size to a four-head printer", PrinterModel::FourHead,
         [](Firmware& t, CPrinterFirmware& p) { t.Send(p, 0x20, 384); }},
        {"record size after 'Z'", PrinterModel::TwelveHead,
         [](Firmware& t, CPrinterFirmware& p) {
             t.Send(p, 0x5A, 10);
             t.Send(p, 0x20, 384);
         }},
        {"sub-pass index out of step", PrinterModel::TwelveHead,
         [](Firmware& t, CPrinterFirmware& p) {
             t.Send(p, 0x20, 384);
             t.Send(p, 0x5A, 10);
             t.Send(p, 0x40, 0);
             t.SendBytes(p, {0x18, 0, 2, 0, 0, 0});
             t.SendBytes(p, {0x18, 8, 1, 0, 0, 0});
         }},
        {"bank that does not exist", PrinterModel::FourHead,
         [](Firmware& t, CPrinterFirmware& p) {
             t.SendBytes(p, {0xE0, 3, 0, 0, 0, 0});
         }},
        {"damaged command", PrinterModel::TwelveHead,
         [](Firmware&, CPrinterFirmware& p) {
             p.ReceivePacket({0x87, 0, 0, 0, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPrinterFirmware printer(EmulatorOptions::ForModel(c.model));
        c.run(*this, printer);
        EXPECT_EQ(printer.Violations().size(), 1u);
    }
}

TEST_F(Firmware, BanksSensorsAndGeometryFollowEachBuildsAddressing)
{
    CPrinterFirmware four(EmulatorOptions::ForModel(PrinterModel::FourHead));
    SendBytes(four, {0x60, 6, 60, 0x9C, 0, 0});
    EXPECT_EQ(four.Bank(3)[60], 0x9C);
    EXPECT_EQ(SendBytes(four, {0xE0, 6, 60, 0, 0, 0})[3], 0x9C);
    EXPECT_EQ(SendBytes(four, {0xE1, 4, 0, 0, 0, 0})[3], 102);
    EXPECT_EQ(Send(four, 0x87, 0)[1], 0x48);

    CPrinterFirmware twelve(EmulatorOptions::ForModel(PrinterModel::TwelveHead, 1));
    SendBytes(twelve, {0x60, 11, 31, 0x42, 0, 0});
    EXPECT_EQ(twelve.Bank(11)[31], 0x42);
    EXPECT_EQ(SendBytes(twelve, {0xE1, 11, 0, 0, 0, 0})[3], 111);
    const Packet id = Send(twelve, 0x87, 0);
    EXPECT_EQ((std::array<uint8_t, 4>{id[1], id[2], id[3], id[4]}),
              (std::array<uint8_t, 4>{0x41, 0x45, 0, 4}));
    // Head geometry: what 0x50 to 0x53 store, 0xD0 to 0xD3 give back.
    Send(twelve, 0x50, 0x1234ABCD);
    SendBytes(twelve, {0x52, 0xFE, 3, 0x80, 0x7F, 0});
    EXPECT_EQ(PacketInt(Send(twelve, 0xD0, 0)), 0x1234ABCD);
    const Packet d2 = Send(twelve, 0xD2, 0);
    EXPECT_EQ((std::array<uint8_t, 4>{d2[1], d2[2], d2[3], d2[4]}),
              (std::array<uint8_t, 4>{0xFE, 3, 0x80, 0x7F}));
    EXPECT_TRUE(twelve.Violations().empty());
}

TEST_F(Firmware, DataOfAPassPrintsOnlyOnceItIsReleased)
{
    EmulatorOptions options = EmulatorOptions::ForModel(PrinterModel::TwelveHead);
    options.bytesPerSecond = 1000;
    CPrinterFirmware printer(options);
    SetUpJob(printer, 8, {4933}, 3, false);
    const size_t passBytes = 8 * 384;
    // Every pass in one block, with padding behind the records; pass k inks column k.
    std::vector<uint8_t> block(3 * passBytes + 100, 0);
    for (size_t k = 0; k < 3; ++k)
        block[k * passBytes + k * 384 + 200] = 0x80;
    ASSERT_TRUE(printer.AcceptBlock(block.data(), block.size()));
    PlaneGeometry g;
    g.width = 8;
    g.height = 3 * 378;
    // The printer catches up with the clock whenever it is asked about its buffer.
    auto printedBytes = [&] {
        printer.PendingBytes();
        return printer.Job().printedBytes;
    };
    auto printedPasses = [&] {
        printer.PendingBytes();
        return RebuildPlanes(printer.Job(), printer.Options(), g).passes;
    };

    // Nothing released: however long the printer waits, nothing prints.
    m_clock.Advance(60000);
    EXPECT_EQ(printer.PendingBytes(), block.size());
    EXPECT_EQ(printer.PrintedBlocks(1), 0);
    EXPECT_EQ(printedPasses(), 0);

    Send(printer, 0x59, 1);
    m_clock.Advance(60000);
    EXPECT_EQ(printedBytes(), passBytes);
    EXPECT_EQ(printer.PrintedBlocks(passBytes), 1);
    EXPECT_EQ(printer.PendingBytes(), block.size() - passBytes);
    EXPECT_EQ(PacketInt(Send(printer, 0x89, 0)), 0);
    EXPECT_EQ(printedPasses(), 1);

    // The time spent holding is not made up: the next pass prints at the rate from its release.
    Send(printer, 0x59, 2);
    m_clock.Advance(1000 - options.replyLatencyMs);
    EXPECT_EQ(printedBytes(), passBytes + 1000);
    m_clock.Advance(60000);
    EXPECT_EQ(printedBytes(), 2 * passBytes);
    EXPECT_EQ(printedPasses(), 2);

    // The last release lets the rest out, the padding with it, and the job ends.
    Send(printer, 0x59, 3);
    m_clock.Advance(60000);
    EXPECT_EQ(printer.PendingBytes(), 0u);
    EXPECT_EQ(printer.PrintedBlocks(1), static_cast<int>(block.size()));
    EXPECT_EQ(PacketInt(Send(printer, 0x89, 0)), 19);
    Send(printer, 0x09, 0);
    EXPECT_TRUE(printer.Violations().empty()) << printer.Violations().front();
    const PrintedPlanes planes = RebuildPlanes(printer.Job(), printer.Options(), g);
    EXPECT_EQ(planes.passes, 3);
    int dots = 0;
    for (int c = 0; c < 4; ++c)
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                dots += planes.Dot(c, x, y);
    EXPECT_EQ(dots, 3);
}

TEST_F(Firmware, AJobEndingWithPassesUnreleasedIsRecorded)
{
    struct Case {
        const char* name;
        int released;  // 'Y' before the end command
        bool earlyEnd; // the printer reports the end early
        std::vector<std::string> violations;
    } cases[] = {
        {"one of three released",
         1,
         false,
         {"job ended with 1 of its 3 passes released",
          "job ended with 1024 bytes of unreleased passes never printed"}},
        {"none released",
         0,
         false,
         {"job ended with 0 of its 3 passes released",
          "job ended with 1536 bytes of unreleased passes never printed"}},
        {"all released, the next job before the printer caught up",
         3,
         false,
         {"next job started with 1536 bytes of the last one never printed"}},
        {"the printer itself ended the job early", 1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorOptions options = EmulatorOptions::ForModel(PrinterModel::FourHead);
        options.bytesPerSecond = 0; // nothing prints in the meantime
        if (c.earlyEnd)
            options.faults.insert(Fault::EarlyEnd);
        CPrinterFirmware printer(options);
        SetUpJob(printer, 4, {2201}, 3, false);
        std::vector<uint8_t> data(3 * 4 * 128, 0x80);
        ASSERT_TRUE(printer.AcceptBlock(data.data(), data.size()));
        if (c.released > 0)
            Send(printer, 0x59, c.released);
        if (c.earlyEnd) {
            EXPECT_EQ(PacketInt(Send(printer, 0x89, 0)), 19);
        }
        Send(printer, 0x09, 0);
        // The next job throws away what is still buffered; each finding is recorded once.
        SetUpJob(printer, 4, {2201}, 1, false);
        EXPECT_EQ(printer.Violations(), c.violations);
        EXPECT_EQ(printer.FinishedJobs().size(), 1u);
    }
}

} // namespace
} // namespace corvale::emulator
