// The emulated printer served on the machine's own transports from a thread
// of the test: a driver library reaches it through its sockets and terminal
// as it would reach qel-printer, and the test reads what it recorded.
#pragma once

#include "emulator/PrinterServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace corvale::testing {

class CServedPrinter {
public:
    ~CServedPrinter() { Stop(); }

    void Start(const emulator::EmulatorOptions& options, const emulator::ServerPaths& paths)
    {
        Stop();
        m_firmware = std::make_unique<emulator::CPrinterFirmware>(options);
        m_server = std::make_unique<emulator::CPrinterServer>(*m_firmware, paths);
        std::string error;
        ASSERT_TRUE(m_server->Listen(error)) << error;
        m_stop = false;
        m_thread = std::thread([this] { m_server->Run(m_stop); });
    }
    // After this the recorded events may be read.
    void Stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
    }

    emulator::CPrinterFirmware& Firmware() { return *m_firmware; }
    emulator::CPrinterServer& Server() { return *m_server; }

private:
    std::unique_ptr<emulator::CPrinterFirmware> m_firmware;
    std::unique_ptr<emulator::CPrinterServer> m_server;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace corvale::testing
