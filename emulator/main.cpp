// qel-printer: the emulated printer for the driver libraries, serving the USB
// device socket, the plug-in's data socket and a pseudo-terminal.
#include "emulator/PrinterServer.h"
#include "emulator/VelpaProtocol.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// Set by the signal handler and handed to the server's Run; atomic because the handler can
// interrupt the program at any point.
std::atomic<bool> g_stop{false};

void OnSignal(int)
{
    g_stop = true;
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: qel-printer [--model twelve|four] [--type 0|1|2] [--fault NAME]...\n"
                 "                   [--usb PATH] [--velpa PATH] [--no-serial] [--link PATH]\n"
                 "                   [--latency MS] [--rate BYTES_PER_SECOND]\n"
                 "Serves the USB device at --usb ($QELUSB_DEVICE, else /run/qelusb.sock), the plug-in's\n"
                 "data path at --velpa ($QEL_VELPA_DEVICE, else /run/qelvelpa.sock) and a serial port on\n"
                 "a pseudo-terminal, whose path is printed as \"serial PATH\" (--link makes a symbolic link\n"
                 "to it). \"ready\" follows once everything is served.\nFaults:");
    using corvale::emulator::Fault;
    // Walks the enumerators by value, so they must be contiguous and NoDevice and CommandNotSent
    // must stay the first and last; a fault added after CommandNotSent would be missing from the
    // list.
    for (int f = static_cast<int>(Fault::NoDevice); f <= static_cast<int>(Fault::CommandNotSent); ++f)
        std::fprintf(stderr, " %s", corvale::emulator::FaultName(static_cast<Fault>(f)));
    std::fprintf(stderr, "\n");
}

std::string EnvOr(const char* name, const char* fallback)
{
    // A variable that is set but empty counts as unset. The result is a copy, so later changes to
    // the environment do not reach it.
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace corvale::emulator;
    PrinterModel model = PrinterModel::TwelveHead;
    int type = 0;
    std::set<Fault> faults;
    // The defaults come from a default-constructed EmulatorOptions, so that they are stated in one
    // place.
    uint32_t latency = EmulatorOptions().replyLatencyMs;
    uint64_t rate = EmulatorOptions().bytesPerSecond;
    ServerPaths paths{EnvOr("QELUSB_DEVICE", "/run/qelusb.sock"), VelpaSocketPath(), true};
    std::string link;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the argument after the current option and moves i onto it, so the loop does not
        // read it as an option. An option at the end of the line prints the usage and exits with
        // 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--model") {
            std::string m = value();
            if (m != "twelve" && m != "four") {
                Usage();
                return 2;
            }
            model = m == "four" ? PrinterModel::FourHead : PrinterModel::TwelveHead;
        } else if (arg == "--type") {
            type = std::atoi(value().c_str());
        } else if (arg == "--fault") {
            Fault fault;
            std::string name = value();
            if (!ParseFault(name, fault)) {
                std::fprintf(stderr, "qel-printer: unknown fault %s\n", name.c_str());
                return 2;
            }
            // A set, so naming the same fault twice has no further effect.
            faults.insert(fault);
        } else if (arg == "--usb") {
            paths.usbSocket = value();
        } else if (arg == "--velpa") {
            paths.velpaSocket = value();
        } else if (arg == "--no-serial") {
            paths.serial = false;
        } else if (arg == "--link") {
            link = value();
        } else if (arg == "--latency") {
            latency = static_cast<uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
        } else if (arg == "--rate") {
            rate = std::strtoull(value().c_str(), nullptr, 10);
        } else {
            Usage();
            // Asking for help is a success; an unknown argument prints the same text but fails.
            return arg == "--help" ? 0 : 2;
        }
    }
    // ForModel returns a whole new set of options, so the command line's values have to be filled
    // in after it.
    EmulatorOptions options = EmulatorOptions::ForModel(model, type);
    options.faults = faults;
    options.replyLatencyMs = latency;
    options.bytesPerSecond = rate;
    options.keepStream = false;
    // These two faults win over the command line, whatever order the arguments came in.
    if (options.Has(Fault::NoDevice))
        paths.usbSocket.clear();
    if (options.Has(Fault::NoSerial))
        paths.serial = false;

    // Installed before the sockets are opened, so an early signal sets the flag instead of ending
    // the process without the cleanup below.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // Writing to a socket whose peer has gone then fails with an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    CPrinterFirmware firmware(options);
    CPrinterServer server(firmware, paths);
    std::string error;
    // Must precede the use of SerialPath below and the ready line, which tells a waiting program
    // that it can connect.
    if (!server.Listen(error)) {
        std::fprintf(stderr, "qel-printer: %s\n", error.c_str());
        return 1;
    }
    if (paths.serial) {
        // symlink fails when the name exists, so a link left by an earlier run is removed first.
        if (!link.empty()) {
            ::unlink(link.c_str());
            if (::symlink(server.SerialPath().c_str(), link.c_str()) != 0) {
                std::fprintf(stderr, "qel-printer: %s: %s\n", link.c_str(), std::strerror(errno));
                return 1;
            }
        }
        std::printf("serial %s\n", server.SerialPath().c_str());
    }
    std::printf("ready\n");
    // Output to a pipe is buffered, so without the flush a program waiting for "ready" would see
    // nothing while Run is working.
    std::fflush(stdout);
    server.Run(g_stop);
    if (!link.empty())
        ::unlink(link.c_str());
    // Printed once serving has ended; violations do not change the exit status.
    for (const std::string& v : firmware.Violations())
        std::fprintf(stderr, "qel-printer: %s\n", v.c_str());
    return 0;
}
