// The in-process emulated printer behind the driver's ports, in virtual time.
#pragma once

#include "driver/DeviceLink.h"
#include "driver/models/ModelProfile.h"
#include "emulator/PrinterEmulator.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace corvale::testing {

using emulator::CPrinterEmulator;
using emulator::EmulatorOptions;
using emulator::Fault;
using emulator::PrinterModel;

// Puts an emulated printer behind the driver's global ports, clock and model. Start clears the
// previous set-up and installs a new one, and Stop, also run by TearDown, undoes it. The driver is
// handed pointers to members, so these must stay alive until Stop.
class EmulatorTest : public ::testing::Test {
protected:
    void TearDown() override { Stop(); }

    CPrinterEmulator& Start(PrinterModel model, std::initializer_list<Fault> faults = {})
    {
        Stop();
        SetClock(&m_clock);
        SelectModel(model == PrinterModel::FourHead ? kQXR580 : kR920A);
        EmulatorOptions options = EmulatorOptions::ForModel(model);
        options.faults = faults;
        m_printer = std::make_unique<CPrinterEmulator>(options);
        m_links = m_printer->Links();
        SetPortLinks(&m_links);
        return *m_printer;
    }

    void Stop()
    {
        // The links come from the printer, so they are withdrawn before it is destroyed.
        SetPortLinks(nullptr);
        m_printer.reset();
        SetClock(nullptr);
        SelectModel(kR920A);
    }

    uint64_t Slept() const
    {
        // The 64-bit start value makes the sum 64 bits wide.
        return std::accumulate(m_clock.Sleeps().begin(), m_clock.Sleeps().end(), uint64_t(0));
    }

    CVirtualClock m_clock;
    std::unique_ptr<CPrinterEmulator> m_printer;
    PortLinks m_links;
};

// The error code a call raises; 0 when it returns.
template <class F> int RaisedBy(F&& call)
{
    try {
        call();
    } catch (int code) {
        // Only int exceptions are caught; others pass through to the test.
        return code;
    }
    return 0;
}

} // namespace corvale::testing
