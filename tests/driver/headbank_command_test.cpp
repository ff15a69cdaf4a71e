// QelCommand against the emulated printer: bank and sensor addressing of
// both builds, the identification each accepts, and what a failure leaves.
#include "library_fixture.h"

#include <cstring>

namespace corvale::testing {
namespace {

class HeadBankTest : public LibraryTest {
protected:
    // The tests compare message texts word for word, so the locale is fixed, whatever the host
    // uses, before a library is loaded.
    void SetUp() override
    {
        LibraryTest::SetUp();
        ::setenv("LC_ALL", "C", 1);
    }
    // Picks the logged packets whose first byte is the command code and keeps their order, so
    // tests can check both the number and the sequence of exchanges.
    std::vector<emulator::Packet> Sent(uint8_t code) const
    {
        std::vector<emulator::Packet> out;
        for (const auto& p : m_printer->Firmware().Commands())
            if (p[0] == code)
                out.push_back(p);
        return out;
    }
};

TEST_F(HeadBankTest, RefusedArgumentsSendNothing)
{
    WriteIni("R920A", {});
    StartPrinter(PrinterModel::TwelveHead);
    Load("R920A");
    unsigned char buffer[64] = {};
    // Command takes 0 to write a bank, 1 to read one and 2 to read the sensors. Another operation
    // answers -1; a bank out of range or a null buffer answers -2, the same value as a failed
    // exchange.
    EXPECT_EQ(m_library.Command(3, 0, buffer), -1);
    EXPECT_EQ(m_library.Command(-1, 0, buffer), -1);
    EXPECT_EQ(m_library.Command(1, 12, buffer), -2);
    EXPECT_EQ(m_library.Command(0, -1, buffer), -2);
    EXPECT_EQ(m_library.Command(1, 0, nullptr), -2);
    EXPECT_TRUE(m_printer->Firmware().Commands().empty());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(HeadBankTest, BanksAndSensorsOfBothBuilds)
{
    // addressStep is the distance between neighbouring head addresses: on the four-head build bank
    // 3 is addressed as 6, on the twelve-head build bank 11 as 11.
    struct Case {
        const char* library;
        PrinterModel printer;
        bool usb;
        int bank, bankBytes, addressStep, sensors;
    };
    const Case cases[] = {
        {"R920A", PrinterModel::TwelveHead, true, 11, 32, 1, 12},
        {"R920A", PrinterModel::TwelveHead, false, 4, 32, 1, 12},
        {"QXR580", PrinterModel::FourHead, true, 3, 61, 2, 4},
        {"QXR580", PrinterModel::FourHead, false, 1, 61, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.library << (c.usb ? " usb" : " serial"));
        WriteIni(c.library, {});
        // Without a USB device the library has to fall back to the serial port, so the same checks
        // cover both ways.
        CPrinterEmulator& printer =
            c.usb ? StartPrinter(c.printer) : StartPrinter(c.printer, {Fault::NoDevice});
        Load(c.library);
        auto& bank = printer.Firmware().Bank(c.bank);
        // The values differ for every byte and reach at most 3 * 60 + 1 = 181, so they fit and a
        // shifted index shows.
        for (int i = 0; i < c.bankBytes; ++i)
            bank[i] = static_cast<uint8_t>(3 * i + 1);
        unsigned char buffer[64];
        std::memset(buffer, 0xEE, sizeof buffer);
        ASSERT_EQ(m_library.Command(1, c.bank, buffer), 0);
        for (int i = 0; i < c.bankBytes; ++i)
            EXPECT_EQ(buffer[i], 3 * i + 1);
        // The buffer was filled with 0xEE, so this byte shows that the read stops at the bank's
        // end.
        EXPECT_EQ(buffer[c.bankBytes], 0xEE);
        const auto reads = Sent(0xE0);
        // A bank is read by one command per byte, with the head address in the second packet byte
        // and the byte index in the third.
        ASSERT_EQ(reads.size(), size_t(c.bankBytes));
        for (size_t i = 0; i < reads.size(); ++i) {
            EXPECT_EQ(reads[i][1], c.bank * c.addressStep);
            EXPECT_EQ(reads[i][2], i);
        }

        for (int i = 0; i < c.bankBytes; ++i)
            buffer[i] = static_cast<unsigned char>(200 - i);
        ASSERT_EQ(m_library.Command(0, c.bank, buffer), 0);
        for (int i = 0; i < c.bankBytes; ++i)
            EXPECT_EQ(bank[i], 200 - i);

        auto& sensors = printer.Firmware().Sensors();
        for (size_t i = 0; i < sensors.size(); ++i)
            sensors[i] = static_cast<uint8_t>(40 + i);
        std::memset(buffer, 0xEE, sizeof buffer);
        // The bank argument means nothing for the sensors, so 99 is accepted. The reply starts
        // with the sensor count, and the readings follow from buffer[1].
        ASSERT_EQ(m_library.Command(2, 99, buffer), 0);
        EXPECT_EQ(buffer[0], c.sensors);
        const auto sensorReads = Sent(0xE1);
        ASSERT_EQ(sensorReads.size(), size_t(c.sensors));
        for (int s = 0; s < c.sensors; ++s) {
            EXPECT_EQ(sensorReads[s][1], s * c.addressStep);
            EXPECT_EQ(buffer[s + 1], 40 + s);
        }
        EXPECT_EQ(buffer[c.sensors + 1], 0xEE);
        EXPECT_TRUE(Messages().empty());
        // The library is released before the next round loads another build.
        m_library.Free();
    }
}

TEST_F(HeadBankTest, IdentificationEachBuildAccepts)
{
    struct Case {
        const char* library;
        PrinterModel printer;
        std::array<uint8_t, 4> identity;
        bool accepted;
    };
    // The last two bytes of the identity count together with the first two: R920A takes 0x45 with
    // 3 or 4 and 0x56 with 5, but not 0x45 with 5. QXR580 accepts both last bytes tried, 0x00 and
    // 0x9C, but needs 0 in the third.
    const Case cases[] = {
        {"R920A", PrinterModel::TwelveHead, {0x41, 0x45, 0x00, 0x03}, true},
        {"R920A", PrinterModel::TwelveHead, {0x41, 0x45, 0x00, 0x04}, true},
        {"R920A", PrinterModel::TwelveHead, {0x41, 0x56, 0x00, 0x05}, true},
        {"R920A", PrinterModel::TwelveHead, {0x41, 0x45, 0x00, 0x05}, false},
        {"R920A", PrinterModel::TwelveHead, {0x48, 0x4A, 0x00, 0x00}, false},
        {"QXR580", PrinterModel::FourHead, {0x48, 0x4A, 0x00, 0x00}, true},
        {"QXR580", PrinterModel::FourHead, {0x48, 0x4A, 0x00, 0x9C}, true},
        {"QXR580", PrinterModel::FourHead, {0x48, 0x4A, 0x01, 0x00}, false},
        {"QXR580", PrinterModel::FourHead, {0x41, 0x45, 0x00, 0x03}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.library << " " << int(c.identity[1]) << " " << int(c.identity[3]));
        WriteIni(c.library, {});
        StartPrinter(c.printer).Options().identity = c.identity;
        Load(c.library);
        unsigned char buffer[64] = {};
        EXPECT_EQ(m_library.Command(2, 0, buffer), c.accepted ? 0 : -2);
        EXPECT_EQ(Messages(), c.accepted ? std::vector<std::string>{}
                                         : std::vector<std::string>{"10\tUnknown Machine Type"});
        // The machine is identified before the request itself, so an unknown one is never asked
        // for its sensors.
        EXPECT_EQ(Sent(0xE1).empty(), !c.accepted);
        m_library.Free();
    }
}

// Passes frames to the printer and silences it from the n-th bank write on.
class SilencingLink : public IUsbDeviceLink {
public:
    // Takes over the inner link but merely refers to the printer, which must outlive it. after is
    // the number of bank writes that still get a reply.
    SilencingLink(std::unique_ptr<IUsbDeviceLink> inner, CPrinterEmulator& printer, int after)
        : m_inner(std::move(inner)), m_printer(printer), m_nAfter(after)
    {
    }
    // The packet starts behind three 4-byte fields, so its code is byte 12 and a frame needs 13
    // bytes. The counter comes last in the condition, so it moves for bank writes alone. The fault
    // is set before the frame is passed on, so this write already goes unanswered.
    bool Exchange(const std::vector<uint8_t>& request, std::vector<uint8_t>& replyBody) override
    {
        // Frame: size, code, out_max, then the packet for a command.
        if (request.size() >= 13 && GetU32(request.data() + 4) == usbctl::kSendCommand &&
            request[12] == 0x60 && m_nWrites++ == m_nAfter)
            m_printer.Options().faults.insert(Fault::Silence);
        return m_inner->Exchange(request, replyBody);
    }

private:
    std::unique_ptr<IUsbDeviceLink> m_inner;
    CPrinterEmulator& m_printer;
    int m_nAfter;
    int m_nWrites = 0;
};

TEST_F(HeadBankTest, ATimeoutMidBankLeavesTheBytesBeforeItWritten)
{
    const int k = 9;
    WriteIni("R920A", {});
    CPrinterEmulator& printer = StartPrinter(PrinterModel::TwelveHead);
    // Installed after the printer has started and before the library is loaded, so the library's
    // USB link runs through the silencing one.
    g_hostLinks.openUsbDevice = [&printer, k]() -> std::unique_ptr<IUsbDeviceLink> {
        return std::make_unique<SilencingLink>(printer.ConnectUsb(), printer, k);
    };
    Load("R920A");
    auto& bank = printer.Firmware().Bank(5);
    // 0x11 does not occur among the new values 0x80 to 0x9F, so written and untouched bytes can be
    // told apart.
    std::fill(bank.begin(), bank.end(), 0x11);
    unsigned char buffer[32];
    for (int i = 0; i < 32; ++i)
        buffer[i] = static_cast<unsigned char>(0x80 + i);
    EXPECT_EQ(m_library.Command(0, 5, buffer), -2);
    EXPECT_EQ(Messages(), std::vector<std::string>{"5\tComm Timeout"});
    for (int i = 0; i < k; ++i)
        EXPECT_EQ(bank[i], 0x80 + i);
    // Byte 9 is left out: its write was sent but never answered, so the test does not fix whether
    // it was stored.
    for (int i = k + 1; i < 32; ++i)
        EXPECT_EQ(bank[i], 0x11);
    // Nine answered writes and the one that timed out make ten; the library neither repeats that
    // write nor goes on to the next byte.
    EXPECT_EQ(Sent(0x60).size(), size_t(k + 1));
}

TEST_F(HeadBankTest, NoDeviceAndNoSerialPortShowsMessage3)
{
    WriteIni("QXR580", {});
    // Both faults are needed, since with USB alone missing the library would use the serial port.
    StartPrinter(PrinterModel::FourHead, {Fault::NoDevice, Fault::NoSerial});
    Load("QXR580");
    unsigned char buffer[64] = {};
    EXPECT_EQ(m_library.Command(1, 0, buffer), -2);
    EXPECT_EQ(Messages(), std::vector<std::string>{"3\tOpen Comm Port Failed"});
    // Arguments that send nothing answer as with a printer, and show nothing.
    EXPECT_EQ(m_library.Command(3, 0, buffer), -1);
    EXPECT_EQ(m_library.Command(-1, 0, buffer), -1);
    // This build has banks 0 to 3. The argument is refused before a link is opened, so the -2
    // comes without message 3.
    EXPECT_EQ(m_library.Command(1, 4, buffer), -2);
    EXPECT_TRUE(Messages().empty());
}

} // namespace
} // namespace corvale::testing
