/*
 * Sends sleeping and time reading through one replaceable clock, held in an atomic pointer where
 * null selects the real clock.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace corvale {

namespace {

std::atomic<IClock*> g_clock{nullptr};

} // namespace

void CRealClock::Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t CRealClock::NowMilliseconds()
{
    // Steady time has an arbitrary start, so only differences between readings mean anything.
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void CVirtualClock::Sleep(uint32_t milliseconds)
{
    m_sleeps.push_back(milliseconds);
    m_now += milliseconds;
}

IClock& Clock()
{
    static CRealClock real;
    IClock* clock = g_clock.load();
    return clock != nullptr ? *clock : real;
}

void SetClock(IClock* clock)
{
    // Ownership is not taken: the clock must outlive its use here.
    g_clock.store(clock);
}

} // namespace corvale
