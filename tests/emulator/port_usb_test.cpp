// The USB port against the in-process printer: the device controls it makes,
// progress from the pending byte count, the waits, and the block writes.
#include "driver/SerialChannel.h"
#include "driver/UsbPort.h"
#include "emulator_fixture.h"

#include <vector>

namespace corvale::testing {
namespace {

using emulator::Event;

// Picks the device controls out of the printer's event log, in the order they were made. The log
// is cumulative, so a later call also returns the controls of earlier ports.
std::vector<uint32_t> Controls(const CPrinterEmulator& printer)
{
    std::vector<uint32_t> codes;
    for (const Event& e : printer.Firmware().Events()) {
        if (e.kind == Event::Control)
            codes.push_back(e.code);
    }
    return codes;
}

class UsbPort : public EmulatorTest {};

TEST_F(UsbPort, OpenAndCloseMakeTheirControlsInOrder)
{
    CPrinterEmulator& printer = Start(PrinterModel::TwelveHead);
    {
        CUsbPort port;
        ASSERT_TRUE(port.Open());
        EXPECT_TRUE(port.IsOpen());
        EXPECT_EQ(Controls(printer), std::vector<uint32_t>{0x222027});
        // Not shared: a second opener is refused while the first holds the device.
        CUsbPort second;
        EXPECT_FALSE(second.Open());
        port.Close();
        EXPECT_FALSE(port.IsOpen());
        // Closing twice must add no controls. The list below would show a second run of six if it
        // did.
        port.Close();
        EXPECT_TRUE(second.Open());
    }
    // Two rounds of seven: 0x222027 from opening, then six from closing. The refused open adds
    // nothing, and the last six come from the second port's destructor, as nobody closes it by
    // hand.
    const std::vector<uint32_t> expected = {0x222027, 0x22200F, 0x222013, 0x222017, 0x22201B,
                                            0x22201F, 0x222023, 0x222027, 0x22200F, 0x222013,
                                            0x222017, 0x22201B, 0x22201F, 0x222023};
    EXPECT_EQ(Controls(printer), expected);

    // A failing opening control leaves the device closed, so it can be opened again.
    printer.Options().faults.insert(Fault::OpenControlFails);
    CUsbPort port;
    EXPECT_FALSE(port.Open());
    printer.Options().faults.clear();
    // The device admits one opener at a time, so this would fail if the failed attempt had kept
    // it.
    EXPECT_TRUE(port.Open());
}

// The cases fit blocks written minus pending blocks, rounded up. With two blocks and block + 1
// bytes pending, two are unfinished and progress is 0; with exactly one block pending it is 1.
TEST_F(UsbPort, ProgressCountsAPartlySentBlockAsNotDone)
{
    for (PrinterModel model : {PrinterModel::TwelveHead, PrinterModel::FourHead}) {
        // Only makes the model active so that its block size can be read. Each case starts the
        // printer again, so bytes left pending by one case do not count in the next.
        Start(model);
        const int64_t block = ActiveModel().usbBlockBytes;
        struct Case {
            int blocks;
            int64_t pending;
            int progress;
        };
        const Case cases[] = {{1, 0, 1},         {1, 1, 0},     {1, block, 0},
                              {2, block + 1, 0}, {2, block, 1}, {2, 1, 1}};
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "blocks " << c.blocks << " pending " << c.pending);
            CPrinterEmulator& printer = Start(model);
            printer.Options().bytesPerSecond = 1000; // one byte per millisecond
            CUsbPort port;
            ASSERT_TRUE(port.Open());
            std::vector<unsigned char> data(block, 0);
            for (int i = 0; i < c.blocks; ++i)
                ASSERT_TRUE(port.WriteBlock(data.data()));
            // At one byte per millisecond the time to pass equals the bytes to send. For twelve
            // heads, two blocks and block + 1 pending: 1048320 - 524161 = 524159 ms, one byte
            // short of the first block.
            m_clock.Advance(c.blocks * block - c.pending);
            ASSERT_EQ(printer.Firmware().PendingBytes(), uint64_t(c.pending));
            // A value no case expects, so a query that leaves progress unwritten is noticed.
            int progress = -99;
            // The query itself waits at least 520 ms, in which a single pending byte would drain.
            // The case {1, 1, 0} therefore holds only if the pending count is taken before those
            // waits.
            EXPECT_EQ(port.QueryStatus(&progress), 0);
            EXPECT_EQ(progress, c.progress);
            // Counts blocks handed over, whether or not they have been sent.
            EXPECT_EQ(port.GetBlockCount(), c.blocks);
        }
    }
}

TEST_F(UsbPort, StatusQueryWaitsAfterTheReplyOnlyInTheFourHeadBuild)
{
    for (PrinterModel model : {PrinterModel::TwelveHead, PrinterModel::FourHead}) {
        CPrinterEmulator& printer = Start(model);
        CUsbPort port;
        ASSERT_TRUE(port.Open());
        // Drops any waits made by Open, so the lists below hold those of the query alone.
        m_clock.ClearSleeps();
        int progress = 0;
        EXPECT_EQ(port.QueryStatus(&progress), 0);
        const std::vector<uint32_t> twelve = {500, 20};
        const std::vector<uint32_t> four = {500, 20, 100};
        EXPECT_EQ(m_clock.Sleeps(), model == PrinterModel::FourHead ? four : twelve);
        // Calling back() on an empty list is undefined, so the test has to stop here if no command
        // was sent.
        ASSERT_FALSE(printer.Firmware().Commands().empty());
        EXPECT_EQ(printer.Firmware().Commands().back()[0], 0x89);
    }
}

TEST_F(UsbPort, WaitsGoThroughTheClock)
{
    CPrinterEmulator& printer = Start(PrinterModel::TwelveHead, {Fault::Silence});
    CUsbPort port;
    ASSERT_TRUE(port.Open());
    unsigned char packet[kPacketBytes];
    unsigned char reply[kPacketBytes];
    SetPacket(packet, 0x87, 0);
    EXPECT_EQ(RaisedBy([&] { port.Transact(packet, reply, kPacketBytes); }), 5);
    // Round brackets make this 50 waits of 20 ms, one second in all. Braces would mean a list of
    // two waits, 50 and 20.
    EXPECT_EQ(m_clock.Sleeps(), std::vector<uint32_t>(50, 20));

    m_clock.ClearSleeps();
    SetPacket(packet, 0x09, 0);
    EXPECT_EQ(RaisedBy([&] { port.SendAndWait(packet); }), 5);
    // SendAndWait is far more patient than Transact: it gives up after ten seconds, not one. The
    // bounds leave room for its first wait and the polling step.
    EXPECT_GE(Slept(), 10000u);
    EXPECT_LT(Slept(), 10520u);

    printer.Options().faults.clear();
    m_clock.ClearSleeps();
    SetPacket(packet, 0x59, 4);
    port.SendAndWait(packet);
    EXPECT_GE(Slept(), 500u);
    EXPECT_EQ(PacketValue(packet), 4);
}

TEST_F(UsbPort, StaleReplyOfAnAbandonedCommandIsDiscarded)
{
    // The announce reply arrives after Transact gave up; the next command must
    // not take it for its own reply. Over the serial channel as well.
    for (bool serial : {false, true}) {
        SCOPED_TRACE(serial ? "serial" : "usb");
        CPrinterEmulator& printer = Start(PrinterModel::TwelveHead, {Fault::LateReply});
        // Limits the fault to the announce, so the identify that follows is answered in time.
        printer.Options().faultCommand = 0x08;
        CUsbPort usb;
        CSerialChannel channel;
        ASSERT_TRUE(serial ? channel.Open("COM1") == 1 : usb.Open());
        auto transact = [&](unsigned char* packet, unsigned char* reply) {
            if (serial)
                channel.Transact(packet, reply, kPacketBytes);
            else
                usb.Transact(packet, reply, kPacketBytes);
        };
        unsigned char packet[kPacketBytes];
        unsigned char reply[kPacketBytes];
        SetPacket(packet, 0x08, 9);
        EXPECT_EQ(RaisedBy([&] { transact(packet, reply); }), 5);
        m_clock.Advance(500);
        // Exactly one whole packet is waiting. Without this check the test could pass with nothing
        // stale to discard.
        ASSERT_EQ(printer.Firmware().ReplyBytesWaiting(), 6u);
        SetPacket(packet, 0x87, 0);
        // Had the old announce reply been taken, its code would not match 0x87 and 6 would be
        // raised.
        EXPECT_EQ(RaisedBy([&] { transact(packet, reply); }), 0);
        EXPECT_EQ(reply[0], 0x87);
        EXPECT_EQ(reply[1], 0x41);
    }
}

TEST_F(UsbPort, BlockWritesAreAllOrNothing)
{
    CPrinterEmulator& printer = Start(PrinterModel::TwelveHead);
    printer.Options().bytesPerSecond = 0;
    // Room for two blocks and, at zero bytes per second, no draining, so the third write must be
    // refused.
    printer.Options().queueBytes = 2 * 524160;
    CUsbPort port;
    ASSERT_TRUE(port.Open());
    std::vector<unsigned char> block(524160, 0x5A);
    EXPECT_TRUE(port.WriteBlock(block.data()));
    EXPECT_TRUE(port.WriteBlock(block.data()));
    // No room: false, nothing taken, and the same block goes in once there is room.
    EXPECT_FALSE(port.WriteBlock(block.data()));
    EXPECT_EQ(port.GetBlockCount(), 2);
    EXPECT_EQ(printer.Firmware().Job().stream.size(), 2u * 524160u);
    printer.Options().bytesPerSecond = 524160;
    // One second at 524160 bytes per second frees the space of exactly one block.
    m_clock.Advance(1000);
    EXPECT_TRUE(port.WriteBlock(block.data()));
    EXPECT_EQ(port.GetBlockCount(), 3);

    // A write that breaks off is error 16 and is not sent again.
    printer.Options().faults.insert(Fault::PartialWrite);
    const size_t before = printer.Firmware().Events().size();
    EXPECT_EQ(RaisedBy([&] { port.WriteBlock(block.data()); }), 16);
    EXPECT_EQ(port.GetBlockCount(), 3);
    // One new event is the broken write itself. A second attempt would log another.
    EXPECT_EQ(printer.Firmware().Events().size(), before + 1);
}

TEST_F(UsbPort, RingAndRecordSizeReachThePrinter)
{
    CPrinterEmulator& printer = Start(PrinterModel::TwelveHead);
    CUsbPort port;
    ASSERT_TRUE(port.Open());
    port.PrepareRing(10, 524288);
    EXPECT_EQ(printer.Firmware().RingBytes(), 10 * 524288);
    // The ring size goes to the device as an int32: a larger ring is refused, not wrapped.
    const size_t controls = printer.Firmware().Events().size();
    // 4096 * 524288 is 2147483648, one more than an int32 can hold. An empty ring gets the same
    // code.
    EXPECT_EQ(RaisedBy([&] { port.PrepareRing(4096, 524288); }), 2);
    EXPECT_EQ(RaisedBy([&] { port.PrepareRing(0, 524288); }), 2);
    // An unchanged event count shows that both sizes were refused before the device was touched,
    // so the earlier ring stays in force.
    EXPECT_EQ(printer.Firmware().Events().size(), controls);
    EXPECT_EQ(printer.Firmware().RingBytes(), 10 * 524288);
    port.SetRecordSize(384);
    ASSERT_FALSE(printer.Firmware().Commands().empty());
    const emulator::Packet sent = printer.Firmware().Commands().back();
    // 384 is 0x180, sent low byte first as 0x80, 0x01, 0x00, 0x00. The last byte brings the sum to
    // 0x100: 0x20 + 0x80 + 0x01 = 0xA1, and 0xA1 + 0x5F = 0x100.
    EXPECT_EQ(sent, (emulator::Packet{0x20, 0x80, 0x01, 0x00, 0x00, 0x5F}));
    EXPECT_EQ(printer.Firmware().Job().recordBytes, 384);
}

} // namespace
} // namespace corvale::testing
