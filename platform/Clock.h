// Every wait goes through the clock so that tests can run in virtual time.
#pragma once

#include <cstdint>
#include <vector>

namespace corvale {

class IClock {
public:
    virtual ~IClock() = default;
    virtual void Sleep(uint32_t milliseconds) = 0;
    virtual uint64_t NowMilliseconds() = 0;
};

class CRealClock : public IClock {
public:
    void Sleep(uint32_t milliseconds) override;
    uint64_t NowMilliseconds() override; // monotonic
};

// Sleep only advances the time; the waits are recorded for tests.
class CVirtualClock : public IClock {
public:
    void Sleep(uint32_t milliseconds) override;
    uint64_t NowMilliseconds() override { return m_now; }
    void Advance(uint64_t milliseconds) { m_now += milliseconds; }
    const std::vector<uint32_t>& Sleeps() const { return m_sleeps; }
    void ClearSleeps() { m_sleeps.clear(); }

private:
    uint64_t m_now = 0;
    std::vector<uint32_t> m_sleeps;
};

// The clock in use (the real one unless a test set another); null restores it.
IClock& Clock();
void SetClock(IClock* clock);

} // namespace corvale
