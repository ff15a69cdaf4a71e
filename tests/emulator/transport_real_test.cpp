// The same exchanges over the machine's own transports, in real time: the
// device socket, a pseudo-terminal pair, the built Velpa.so, and the
// qel-printer program. Kept short: a few exchanges each.
#include "driver/DeviceLink.h"
#include "driver/FrameSocket.h"
#include "driver/PluginPort.h"
#include "driver/SerialChannel.h"
#include "driver/UsbPort.h"
#include "driver/models/ModelProfile.h"
#include "emulator/PrinterServer.h"
#include "served_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn below, so the program inherits the environment of the test.
extern char** environ;

namespace corvale::testing {
namespace {

using namespace corvale::emulator;

// Gives each test its own temporary directory for sockets and links, and a printer that the test
// starts itself where it needs one.
class RealTransport : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qel-ports-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        SetPortLinks(nullptr);
        SelectModel(kR920A);
    }

    void TearDown() override
    {
        // The serving thread ends first, because its sockets lie in the directory removed below.
        // The variables are cleared because they would otherwise steer the ports of later tests in
        // this process.
        m_printer.Stop();
        for (const char* name : {"QELUSB_DEVICE", "QEL_COM1", "QEL_PLUGIN", "QEL_VELPA_DEVICE"})
            ::unsetenv(name);
        SelectModel(kR920A);
        std::filesystem::remove_all(m_dir);
    }

    std::string Path(const char* name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
    CServedPrinter m_printer;
};

// Returns the codes of one kind of event in the order they were recorded. Call it only after Stop,
// since the serving thread adds to the list.
std::vector<uint32_t> EventCodes(const CPrinterFirmware& firmware, Event::Kind kind)
{
    std::vector<uint32_t> codes;
    for (const Event& e : firmware.Events()) {
        if (e.kind == kind)
            codes.push_back(e.code);
    }
    return codes;
}

TEST_F(RealTransport, AHungDeviceFailsTheLinkInsteadOfBlockingForEver)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    CSocketDeviceLink link(fds[0], 100);
    std::vector<uint8_t> reply;
    const std::vector<uint8_t> request = EncodeRequest(usbctl::kStart, 0, nullptr, 0);
    // Nobody answers on fds[1], so the exchange can end only by its limit.
    EXPECT_FALSE(link.Exchange(request, reply));
    // The late answer must not be taken for the next request's.
    const std::vector<uint8_t> late = EncodeReply(UsbReply{});
    ASSERT_EQ(::write(fds[1], late.data(), late.size()), ssize_t(late.size()));
    // A complete reply is already waiting here, yet the exchange has to fail: a link that has
    // timed out once stays unusable.
    EXPECT_FALSE(link.Exchange(request, reply));
    ::close(fds[1]);
}

// One limit for the whole reply: a peer that sends a valid reply a byte at a
// time, each byte well within the limit but the whole past it, fails the link.
TEST_F(RealTransport, ATricklingDeviceFailsTheLinkAtTheLimitOfTheRequest)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // With a byte every 60 ms the fourth one comes at about 240 ms, past the limit of 200, though
    // no single gap comes near it. A limit restarted at each byte would not catch this.
    CSocketDeviceLink link(fds[0], 200);
    const std::vector<uint8_t> answer = EncodeReply(UsbReply{});
    std::thread peer([&] {
        std::vector<uint8_t> request(64);
        (void)!::read(fds[1], request.data(), request.size());
        for (uint8_t byte : answer) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            // If the link has closed its end, a plain write would raise SIGPIPE and end the test
            // process. Here send fails instead and the loop stops.
            if (::send(fds[1], &byte, 1, MSG_NOSIGNAL) != 1)
                break;
        }
    });
    std::vector<uint8_t> reply;
    EXPECT_FALSE(link.Exchange(EncodeRequest(usbctl::kStart, 0, nullptr, 0), reply));
    // The thread uses fds[1], so it must be finished before the descriptor is closed.
    peer.join();
    ::close(fds[1]);
}

TEST_F(RealTransport, UsbPortOverTheDeviceSocket)
{
    m_printer.Start(EmulatorOptions::ForModel(PrinterModel::TwelveHead, 2), {Path("usb.sock"), "", false});
    ::setenv("QELUSB_DEVICE", Path("usb.sock").c_str(), 1);
    {
        CUsbPort port;
        ASSERT_TRUE(port.Open());
        CUsbPort second;
        EXPECT_FALSE(second.Open()); // not shared
        int speed = 0;
        EXPECT_TRUE(port.QuerySpeed(&speed));
        EXPECT_EQ(speed, 2);
        unsigned char packet[kPacketBytes];
        unsigned char reply[kPacketBytes];
        SetPacket(packet, 0x87, 0);
        EXPECT_TRUE(port.Transact(packet, reply, kPacketBytes));
        // The four value bytes of a packet are bytes 1 to 4, between the code and the checksum.
        EXPECT_EQ(std::vector<unsigned char>(reply + 1, reply + 5),
                  (std::vector<unsigned char>{0x41, 0x56, 0x00, 0x05}));
        port.PrepareRing(10, 524288);
        std::vector<unsigned char> block(ActiveModel().usbBlockBytes, 0xA5);
        EXPECT_TRUE(port.WriteBlock(block.data()));
        EXPECT_TRUE(port.WriteBlock(block.data()));
        int progress = -1;
        EXPECT_EQ(port.QueryStatus(&progress), 0);
        // Only two blocks were written and the printer runs in real time, so the progress may be
        // anything from 0 to 2.
        EXPECT_GE(progress, 0);
        EXPECT_LE(progress, 2);
        port.Close();
    }
    // Joins the serving thread, after which its records can be read without a race.
    m_printer.Stop();
    const std::vector<uint32_t> controls = EventCodes(m_printer.Firmware(), Event::Control);
    // Seven is the first code plus the last six, so the iterator arithmetic below stays inside the
    // vector. What comes between them is left open.
    ASSERT_GE(controls.size(), 7u);
    EXPECT_EQ(controls.front(), 0x222027u);
    EXPECT_EQ(std::vector<uint32_t>(controls.end() - 6, controls.end()),
              (std::vector<uint32_t>{0x22200F, 0x222013, 0x222017, 0x22201B, 0x22201F, 0x222023}));
    EXPECT_EQ(m_printer.Firmware().RingBytes(), 10 * 524288);
    // The ring is laid out in steps of 524288 bytes but a block has 524160, and the stream must
    // hold just the blocks, without the difference.
    EXPECT_EQ(m_printer.Firmware().Job().stream.size(), 2u * 524160u);
    EXPECT_EQ(m_printer.Firmware().Job().stream.back(), 0xA5);
}

// A job after a job: the device is free again as soon as the last client
// hung up, however quickly the next one connects.
TEST_F(RealTransport, BackToBackClientsAreAllServed)
{
    m_printer.Start(EmulatorOptions::ForModel(PrinterModel::TwelveHead), {Path("usb.sock"), "", false});
    ::setenv("QELUSB_DEVICE", Path("usb.sock").c_str(), 1);
    int served = 0;
    for (int i = 0; i < 20; ++i) {
        CUsbPort port;
        // A refused open is only skipped here; it shows as a count below 20 at the end.
        if (!port.Open())
            continue;
        int speed = 0;
        served += port.QuerySpeed(&speed);
        port.Close();
    }
    EXPECT_EQ(served, 20);
}

TEST_F(RealTransport, SerialChannelOverAPseudoTerminalIsRaw)
{
    EmulatorOptions options = EmulatorOptions::ForModel(PrinterModel::TwelveHead);
    // Replies arrive in fragments, so the channel has to gather a whole packet before it returns.
    options.faults.insert(Fault::ReplyInPieces);
    // The server is started before QEL_COM1 is set, because the path of the terminal is asked from
    // it.
    m_printer.Start(options, {"", "", true});
    ::setenv("QEL_COM1", m_printer.Server().SerialPath().c_str(), 1);
    CSerialChannel channel;
    ASSERT_EQ(channel.Open("COM1"), 1);
    // Bytes a terminal would take as flow control, line ends or signals pass untouched.
    unsigned char packet[kPacketBytes];
    unsigned char reply[kPacketBytes];
    // Each row is a bank, an index and the value to store there. Among them are carriage return
    // (0x0D), XOFF (0x13), XON (0x11), interrupt (0x03) and end of file (0x04), which a terminal
    // not in raw mode would change or swallow.
    const unsigned char values[][3] = {{0x0A, 0x0D, 0x13}, {0x0A, 0x03, 0x11}, {0x0A, 0x04, 0x0D}};
    for (const auto& v : values) {
        packet[0] = 0x60;
        packet[1] = v[0];
        packet[2] = v[1];
        packet[3] = v[2];
        packet[4] = 0;
        EXPECT_TRUE(channel.Transact(packet, reply, kPacketBytes));
    }
    // Reads each value back by bank and index; it arrives in byte 3 of the reply.
    for (const auto& v : values) {
        packet[0] = 0xE0;
        packet[1] = v[0];
        packet[2] = v[1];
        packet[3] = packet[4] = 0;
        EXPECT_TRUE(channel.Transact(packet, reply, kPacketBytes));
        EXPECT_EQ(reply[3], v[2]);
    }
    SetPacket(packet, 0x89, 0);
    channel.SendAndWait(packet);
    EXPECT_EQ(packet[0], 0x89);
    EXPECT_EQ(PacketValue(packet), 0);
    channel.Close();
    m_printer.Stop();
    EXPECT_EQ(m_printer.Firmware().Bank(10)[13], 0x13);
    EXPECT_EQ(m_printer.Firmware().Bank(10)[3], 0x11);
    // Three writes, three reads and the final 0x89 make seven, so nothing was lost, repeated or
    // split in two.
    EXPECT_EQ(m_printer.Firmware().Commands().size(), 7u);
    EXPECT_TRUE(m_printer.Firmware().Violations().empty());
}

TEST_F(RealTransport, PluginPortThroughTheBuiltVelpa)
{
    SelectModel(kQXR580);
    EmulatorOptions options = EmulatorOptions::ForModel(PrinterModel::FourHead);
    // Room for 16 blocks, well above the five written below.
    options.queueBytes = 16 * 524288;
    m_printer.Start(options, {"", Path("velpa.sock"), true});
    ::setenv("QEL_COM1", m_printer.Server().SerialPath().c_str(), 1);
    ::setenv("QEL_PLUGIN", VELPA_PATH, 1);
    ::setenv("QEL_VELPA_DEVICE", Path("velpa.sock").c_str(), 1);
    {
        CPluginPort port;
        ASSERT_TRUE(port.Open());
        port.PrepareRing(10, 524288);
        for (int i = 0; i < 5; ++i) {
            // Each block is filled with its own number, 1 to 5, so a lost or swapped block shows
            // in the stream.
            std::vector<unsigned char> block(524288, static_cast<unsigned char>(i + 1));
            ASSERT_TRUE(port.WriteBlock(block.data()));
        }
        int progress = -1;
        EXPECT_EQ(port.QueryStatus(&progress), 0);
        EXPECT_GE(progress, 0);
        EXPECT_EQ(port.Block().blocks_consumed, 5);
        EXPECT_EQ(port.GetBlockCount(), 2);
        port.Close();
        EXPECT_FALSE(port.IsOpen());
    }
    m_printer.Stop();
    EXPECT_EQ(EventCodes(m_printer.Firmware(), Event::Plugin), (std::vector<uint32_t>{0, 1, 2}));
    const std::vector<uint8_t>& stream = m_printer.Firmware().Job().stream;
    // The size must be right before the loop reads at up to 4 * 524288 + 1000.
    ASSERT_EQ(stream.size(), 5u * 524288u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stream[size_t(i) * 524288 + 1000], i + 1);
}

TEST_F(RealTransport, QelPrinterProgramServesTheDeviceAndTheTerminal)
{
    const std::string usb = Path("program-usb.sock");
    const std::string link = Path("COM1");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    // The child writes its standard output into the pipe and drops the read end, which belongs to
    // the test.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {QEL_PRINTER_PATH,           "--model", "four", "--usb", usb, "--velpa",
                                     Path("program-velpa.sock"), "--link",  link};
    // The pointers lead into the strings of args, which must stay unchanged until the spawn has
    // returned. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, QEL_PRINTER_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // The test has closed its own write end, so fgets returns null if the program exits early,
    // instead of waiting for ever.
    FILE* lines = ::fdopen(out[0], "r");
    char line[256];
    std::string serial;
    while (std::fgets(line, sizeof line, lines)) {
        std::string text(line);
        // The prefix has 7 characters and the line end 1, hence the 8: "serial /dev/pts/3\n" has
        // 18 characters and yields the 10 of the path.
        if (text.rfind("serial ", 0) == 0)
            serial = text.substr(7, text.size() - 8);
        // The program is not contacted before it has said that it is ready.
        if (text == "ready\n")
            break;
    }
    ASSERT_FALSE(serial.empty());
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), serial);

    SelectModel(kQXR580);
    unsigned char packet[kPacketBytes];
    unsigned char reply[kPacketBytes];
    ::setenv("QELUSB_DEVICE", usb.c_str(), 1);
    CUsbPort port;
    ASSERT_TRUE(port.Open());
    SetPacket(packet, 0x87, 0);
    EXPECT_TRUE(port.Transact(packet, reply, kPacketBytes));
    EXPECT_EQ(reply[1], 0x48);
    port.Close();

    ::setenv("QEL_COM1", link.c_str(), 1);
    CSerialChannel channel;
    ASSERT_EQ(channel.Open("COM1"), 1);
    SetPacket(packet, 0xE1, 6); // sensor 3 of the four-head printer
    EXPECT_TRUE(channel.Transact(packet, reply, kPacketBytes));
    EXPECT_EQ(reply[3], 103);
    channel.Close();

    ::kill(pid, SIGTERM);
    int status = 0;
    // Waits until the program is gone, so the checks on its files below do not race with its
    // cleanup.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // False if the signal itself killed the program: it has to catch SIGTERM and leave normally
    // with status 0.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::fclose(lines);
    // The program must remove its socket and its link itself; the fixture clears the directory
    // only later.
    EXPECT_FALSE(std::filesystem::exists(usb));
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

} // namespace
} // namespace corvale::testing
