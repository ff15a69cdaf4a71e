// The serial command channel against the in-process printer's serial line.
#include "driver/SerialChannel.h"
#include "emulator_fixture.h"

#include <cstdlib>

namespace corvale::testing {
namespace {

class SerialChannel : public EmulatorTest {};

TEST_F(SerialChannel, BytesWaitingAtOpenAreDroppedBeforeTheFirstCommand)
{
    CPrinterEmulator& printer = Start(PrinterModel::FourHead);
    {
        // Another program left a command behind whose reply nobody read.
        CSerialChannel other;
        ASSERT_EQ(other.Open("COM2"), 1);
        unsigned char packet[kPacketBytes];
        SetPacket(packet, 0x89, 0);
        ASSERT_EQ(other.Write(packet, kPacketBytes), kPacketBytes);
        m_clock.Advance(100);
    }
    // The reply outlives the channel that asked for it. Without this check an Open that drops
    // nothing would pass too.
    ASSERT_EQ(printer.Firmware().ReplyBytesWaiting(), 6u);
    CSerialChannel channel;
    m_clock.ClearSleeps();
    ASSERT_EQ(channel.Open("COM1"), 1);
    EXPECT_EQ(printer.Firmware().ReplyBytesWaiting(), 0u);
    // Each drain read has a 20 ms wait before it: the first read takes the six bytes, the second
    // finds the line quiet and ends the drain.
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<uint32_t>{20, 20}));
    unsigned char buffer[8];
    EXPECT_EQ(channel.Read(buffer, 8), 0);

    unsigned char packet[kPacketBytes];
    unsigned char reply[kPacketBytes];
    SetPacket(packet, 0x87, 0);
    EXPECT_TRUE(channel.Transact(packet, reply, kPacketBytes));
    EXPECT_EQ(reply[1], 0x48);
    EXPECT_EQ(reply[2], 0x4A);
}

TEST_F(SerialChannel, AChatteringLineStillOpensAfterABoundedDrain)
{
    Start(PrinterModel::TwelveHead, {Fault::ChatteringLine});
    CSerialChannel channel;
    EXPECT_EQ(channel.Open("COM1"), 1);
    // The line never falls quiet, so only the limit on reads ends the drain, and Open still
    // succeeds.
    EXPECT_EQ(m_clock.Sleeps(), std::vector<uint32_t>(CSerialChannel::kMaxDrainReads, 20));
    // Noise is no reply.
    unsigned char packet[kPacketBytes];
    unsigned char reply[kPacketBytes];
    SetPacket(packet, 0x87, 0);
    // Bytes did arrive, so this is a bad reply (6) and not silence (5).
    EXPECT_EQ(RaisedBy([&] { channel.Transact(packet, reply, kPacketBytes); }), 6);
}

TEST_F(SerialChannel, ReadNeverTakesMoreThanIsWaitingAndRepliesAssembleAcrossPolls)
{
    CPrinterEmulator& printer = Start(PrinterModel::TwelveHead, {Fault::ReplyInPieces});
    CSerialChannel channel;
    ASSERT_EQ(channel.Open("COM1"), 1);
    unsigned char packet[kPacketBytes];
    // The low byte, 3, is the bank and the high byte, 0x0A, the place in it, which is why the next
    // line fills Bank(3)[10]. The stored value comes back as the reply's fourth byte.
    SetPacket(packet, 0xE0, 0x0A03);
    printer.Firmware().Bank(3)[10] = 0x77;
    ASSERT_EQ(channel.Write(packet, kPacketBytes), kPacketBytes);
    unsigned char buffer[16] = {};
    m_clock.Advance(printer.Options().replyLatencyMs);
    // The six reply bytes come as two and then four. Read returns what is there without waiting:
    // 2, then 0 until the gap has passed, then 1 because only one was asked for, then the
    // remaining 3.
    EXPECT_EQ(channel.Read(buffer, 16), 2);
    EXPECT_EQ(channel.Read(buffer + 2, 16), 0);
    m_clock.Advance(printer.Options().pieceGapMs);
    EXPECT_EQ(channel.Read(buffer + 2, 1), 1);
    EXPECT_EQ(channel.Read(buffer + 3, 16), 3);
    EXPECT_EQ(buffer[3], 0x77);

    m_clock.ClearSleeps();
    unsigned char reply[kPacketBytes];
    SetPacket(packet, 0xE0, 0x0A03);
    EXPECT_TRUE(channel.Transact(packet, reply, kPacketBytes));
    EXPECT_EQ(reply[3], 0x77);
    EXPECT_GT(m_clock.Sleeps().size(), 1u); // the second piece came at a later poll
}

TEST_F(SerialChannel, WaitsOfBothExchanges)
{
    CPrinterEmulator& printer = Start(PrinterModel::TwelveHead, {Fault::Silence});
    CSerialChannel channel;
    ASSERT_EQ(channel.Open("COM1"), 1);
    m_clock.ClearSleeps();
    unsigned char packet[kPacketBytes];
    unsigned char reply[kPacketBytes];
    SetPacket(packet, 0x08, 40);
    EXPECT_EQ(RaisedBy([&] { channel.Transact(packet, reply, kPacketBytes); }), 5);
    // 50 polls of 20 ms: Transact gives up after one second, as it does over USB.
    EXPECT_EQ(m_clock.Sleeps(), std::vector<uint32_t>(50, 20));

    m_clock.ClearSleeps();
    SetPacket(packet, 0x89, 0);
    EXPECT_EQ(RaisedBy([&] { channel.SendAndWait(packet); }), 5);
    EXPECT_GE(Slept(), 10000u);
    EXPECT_LT(Slept(), 10520u);

    printer.Options().faults.clear();
    m_clock.ClearSleeps();
    SetPacket(packet, 0x09, 0);
    channel.SendAndWait(packet);
    EXPECT_EQ(packet[0], 0x09);
    // With the printer answering again, the reply is found at the first poll after the fixed half
    // second.
    EXPECT_EQ(m_clock.Sleeps(), (std::vector<uint32_t>{500, 20}));
}

TEST_F(SerialChannel, PortNamesMapToTheirDevicePaths)
{
    ::setenv("QEL_COM1", "/tmp/one", 1);
    ::unsetenv("QEL_COM2");
    // The environment variable wins over the built-in path. It is read at each call, so removing
    // it further down brings /dev/ttyS0 back.
    EXPECT_EQ(SerialDevicePath("COM1"), "/tmp/one");
    EXPECT_EQ(SerialDevicePath("COM2"), "/dev/ttyS1");
    // A name without a device gives an empty path, not an error.
    EXPECT_EQ(SerialDevicePath("COM3"), "");
    ::unsetenv("QEL_COM1");
    EXPECT_EQ(SerialDevicePath("COM1"), "/dev/ttyS0");
    CSerialChannel channel;
    SetPortLinks(nullptr);
    // A name that is no serial port makes Open answer 0 and raises nothing.
    EXPECT_EQ(channel.Open("LPT1"), 0);
}

} // namespace
} // namespace corvale::testing
