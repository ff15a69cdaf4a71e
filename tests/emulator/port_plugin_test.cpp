// The plug-in port against the in-process printer and plug-in: when the
// plug-in is called, the ring, and what reaches the printer.
#include "driver/PluginPort.h"
#include "driver/SerialChannel.h"
#include "emulator_fixture.h"

#include <cstring>
#include <vector>

namespace corvale::testing {
namespace {

using emulator::Event;

std::vector<uint32_t> PluginOperations(CPrinterEmulator& printer)
{
    std::vector<uint32_t> ops;
    for (const Event& e : printer.Firmware().Events()) {
        if (e.kind == Event::Plugin)
            ops.push_back(e.code);
    }
    return ops;
}

std::vector<unsigned char> Block(int n)
{
    return std::vector<unsigned char>(ActiveModel().pluginBlockBytes, static_cast<unsigned char>(n + 1));
}

class PluginPort : public EmulatorTest {};

TEST_F(PluginPort, StartsOnlyAtTheThirdBlockAndAShortStreamNeverStarts)
{
    CPrinterEmulator& printer = Start(PrinterModel::TwelveHead);
    {
        CPluginPort port;
        ASSERT_TRUE(port.Open());
        EXPECT_TRUE(port.IsOpen());
        port.PrepareRing(10, 524288);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(port.WriteBlock(Block(i).data()));
        EXPECT_EQ(printer.PluginCalls(), 0);
        int progress = -1;
        EXPECT_EQ(port.QueryStatus(&progress), 0);
        EXPECT_EQ(progress, 0);
        EXPECT_EQ(port.GetBlockCount(), 0);
        port.Close();
        EXPECT_EQ(printer.PluginCalls(), 0); // never started: no stop either
    }

    CPluginPort port;
    ASSERT_TRUE(port.Open());
    port.PrepareRing(10, 524288);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(port.WriteBlock(Block(i).data()));
    EXPECT_EQ(PluginOperations(printer), std::vector<uint32_t>{0});
    EXPECT_EQ(port.GetBlockCount(), 0);
    port.Close();
    EXPECT_EQ(PluginOperations(printer), (std::vector<uint32_t>{0, 2}));
    port.Close();
    EXPECT_EQ(printer.PluginCalls(), 2);
}

TEST_F(PluginPort, ContinuesAfterAThirdOfTheRingAndAtEveryStatusQuery)
{
    CPrinterEmulator& printer = Start(PrinterModel::FourHead);
    printer.Options().queueBytes = 64 * 524288;
    CPluginPort port;
    ASSERT_TRUE(port.Open());
    port.PrepareRing(9, 524288);
    std::vector<int> callsAfter;
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(port.WriteBlock(Block(i).data()));
        callsAfter.push_back(printer.PluginCalls());
    }
    // Started at block 3, continued when 3 more (9 / 3) were added since: at 6 and 9.
    EXPECT_EQ(callsAfter, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 3}));
    EXPECT_EQ(port.GetBlockCount(), 6);
    int progress = 0;
    EXPECT_EQ(port.QueryStatus(&progress), 0);
    EXPECT_EQ(printer.PluginCalls(), 4);
    EXPECT_EQ(PluginOperations(printer), (std::vector<uint32_t>{0, 1, 1, 1}));
    EXPECT_EQ(port.Block().blocks_consumed, 9); // the printer had room for all
}

TEST_F(PluginPort, AFullRingRefusesWithoutCopying)
{
    CPrinterEmulator& printer = Start(PrinterModel::TwelveHead);
    printer.Options().bytesPerSecond = 0; // the printer takes one block and then has no room
    printer.Options().queueBytes = 524288;
    CPluginPort port;
    ASSERT_TRUE(port.Open());
    port.PrepareRing(10, 524288);
    int accepted = 0;
    while (accepted < 20 && port.WriteBlock(Block(accepted).data()))
        ++accepted;
    EXPECT_EQ(port.Block().blocks_consumed, 1);
    EXPECT_EQ(accepted, 11);
    const PluginBlock& shared = port.Block();
    EXPECT_EQ(shared.blocks_written - shared.blocks_consumed, 10);
    // The next place is block 1's, which the printer has not taken yet: it stays as it is.
    std::vector<unsigned char> before(shared.ring + 524288, shared.ring + 2 * 524288);
    EXPECT_FALSE(port.WriteBlock(Block(99).data()));
    EXPECT_EQ(0, std::memcmp(before.data(), shared.ring + 524288, before.size()));
    EXPECT_EQ(shared.ring[0], 11); // block 10 went into the place of block 0
    EXPECT_EQ(shared.blocks_written, 11);
}

TEST_F(PluginPort, BlocksReachThePrinterInOrderWithoutThePadding)
{
    for (PrinterModel model : {PrinterModel::TwelveHead, PrinterModel::FourHead}) {
        CPrinterEmulator& printer = Start(model);
        printer.Options().queueBytes = 4 * 524288; // little room: the ring waits on the printer
        CPluginPort port;
        ASSERT_TRUE(port.Open());
        EXPECT_EQ(port.Block().record_words, 32);
        if (model == PrinterModel::TwelveHead) {
            port.SetRecordSize(384);
            EXPECT_EQ(port.Block().record_words, 96);
        }
        port.PrepareRing(10, 524288);
        const int blocks = 25;
        for (int i = 0; i < blocks;) {
            if (port.WriteBlock(Block(i).data())) {
                ++i;
                continue;
            }
            int progress = 0;
            port.QueryStatus(&progress);
        }
        int progress = 0;
        for (int i = 0; i < 20 && port.Block().blocks_consumed < blocks; ++i)
            port.QueryStatus(&progress);
        ASSERT_EQ(port.Block().blocks_consumed, blocks);
        // Records only: 1365 records of 384 bytes and 128 padding bytes per block in
        // the twelve-head build, 4096 of 128 bytes in the four-head build.
        const size_t recordBytes = model == PrinterModel::TwelveHead ? 1365 * 384 : 524288;
        const std::vector<uint8_t>& stream = printer.Firmware().Job().stream;
        ASSERT_EQ(stream.size(), blocks * recordBytes);
        for (int i = 0; i < blocks; ++i) {
            EXPECT_EQ(stream[i * recordBytes], i + 1);
            EXPECT_EQ(stream[(i + 1) * recordBytes - 1], i + 1);
        }
        EXPECT_GT(progress, 0);
        EXPECT_LE(progress, blocks);
    }
}

TEST_F(PluginPort, AFailedOpenLeavesNothingOpen)
{
    CPrinterEmulator& printer = Start(PrinterModel::TwelveHead);
    m_links.loadPlugin = [] { return PluginProc(nullptr); };
    CPluginPort port;
    EXPECT_FALSE(port.Open());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(printer.OpenSerialLines(), 0);
    port.Close();
    EXPECT_EQ(printer.PluginCalls(), 0);

    // The command channel alone serves the head exchanges.
    port.OpenCommandChannel();
    EXPECT_EQ(printer.OpenSerialLines(), 1);
    unsigned char packet[kPacketBytes];
    unsigned char reply[kPacketBytes];
    SetPacket(packet, 0xE1, 5);
    EXPECT_TRUE(port.Transact(packet, reply, kPacketBytes));
    EXPECT_EQ(reply[3], 105);
    port.Close();
    EXPECT_EQ(printer.OpenSerialLines(), 0);

    printer.Options().faults.insert(Fault::NoSerial);
    EXPECT_EQ(RaisedBy([&] { port.Open(); }), 3);
}

} // namespace
} // namespace corvale::testing
