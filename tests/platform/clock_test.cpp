/*
 * Checks the virtual clock, which counts waits instead of spending them, and the real clock. Code
 * reaches the one in use through Clock(), and SetClock switches it.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"

using namespace corvale;

TEST(Clock, VirtualTimeRecordsTheWaits)
{
    CVirtualClock clock;
    SetClock(&clock);
    // Code under test waits through the clock in use.
    Clock().Sleep(20);
    Clock().Sleep(500);
    clock.Advance(5);
    Clock().Sleep(0);
    // 20 and 500 from the waits plus 5 from Advance, which is not recorded as a wait.
    EXPECT_EQ(Clock().NowMilliseconds(), 525u);
    EXPECT_EQ(clock.Sleeps(), (std::vector<uint32_t>{20, 500, 0}));
    clock.ClearSleeps();
    EXPECT_TRUE(clock.Sleeps().empty());
    EXPECT_EQ(clock.NowMilliseconds(), 525u);
    // Null brings back the real clock, and must do so before the local one goes out of scope.
    SetClock(nullptr);
    EXPECT_NE(dynamic_cast<CRealClock*>(&Clock()), nullptr);
}

TEST(Clock, RealClockIsMonotonic)
{
    CRealClock clock;
    uint64_t before = clock.NowMilliseconds();
    clock.Sleep(2);
    EXPECT_GE(clock.NowMilliseconds(), before + 2);
}
