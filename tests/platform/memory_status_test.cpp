/*
 * Checks how the memory figures are put together from the machine, meminfo, cgroup limits and the
 * address-space limit. ReadMemoryStatus takes a root folder, so most cases build a small proc and
 * sys tree in a TempFolder and read that instead of the real system. The machine's size still
 * comes from the running system, which is why expected totals are capped by MachineBytes().
 * GetMemoryStatus reads the real system unless an override is set.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/MemoryStatus.h"

using corvale::GetMemoryStatus;
using corvale::MemoryStatus;
using corvale::ReadMemoryStatus;
using corvale::SetMemoryStatusOverride;

namespace {

constexpr uint64_t MiB = uint64_t{1} << 20;

// Both factors are widened before the multiplication, so the product cannot overflow a 32-bit
// long.
uint64_t MachineBytes()
{
    return static_cast<uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Creates the parent folders first, because an output stream does not create them.
void Put(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    WriteBytes(file, text);
}

// A made-up /proc and cgroup tree; meminfo reports 64 MiB available.
void FakeProc(const TempFolder& root, const std::string& cgroup, const std::string& mounts)
{
    // 65536 kB are the 64 MiB available, and 1024 kB of free swap make the page file figure 65 MiB
    // when no group sets a limit. MemTotal is far off on purpose: the totals expected below do not
    // follow it.
    Put(root / "proc/meminfo", "MemTotal:  999999999 kB\nMemAvailable:   65536 kB\nSwapFree:   1024 kB\n");
    Put(root / "proc/self/cgroup", cgroup);
    Put(root / "proc/self/mountinfo", mounts);
}

} // namespace

TEST(MemoryStatus, OverrideIsReturnedUntilCleared)
{
    MemoryStatus injected;
    injected.totalPhysical = 3 * MiB;
    injected.availablePhysical = 1 * MiB;
    SetMemoryStatusOverride(&injected);
    injected.totalPhysical = 0; // the override was copied
    EXPECT_EQ(GetMemoryStatus().totalPhysical, 3 * MiB);
    EXPECT_EQ(GetMemoryStatus().availablePhysical, 1 * MiB);
    // Null removes the override. What follows are bounds rather than fixed values, since they must
    // hold on whatever machine runs the test.
    SetMemoryStatusOverride(nullptr);
    MemoryStatus real = GetMemoryStatus();
    EXPECT_GT(real.totalPhysical, 0u);
    EXPECT_LE(real.totalPhysical, MachineBytes());
    EXPECT_LE(real.availablePhysical, real.totalPhysical);
    EXPECT_LE(real.memoryLoad, 100u);
}

TEST(MemoryStatus, CgroupLimitsOnTheWayUp)
{
    // cgroup v2: the parent limits to 256 MiB and has 224 MiB in use.
    {
        TempFolder root;
        FakeProc(root, "0::/user.slice/app\n",
                 "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n");
        // 268435456 is 256 MiB and 234881024 is 224 MiB, leaving 32 MiB, less than the 64 MiB in
        // meminfo. The inner group says "max", so a reader that stopped there would miss the
        // limit.
        Put(root / "sys/fs/cgroup/user.slice/memory.max", "268435456\n");
        Put(root / "sys/fs/cgroup/user.slice/memory.current", "234881024\n");
        Put(root / "sys/fs/cgroup/user.slice/app/memory.max", "max\n");
        Put(root / "sys/fs/cgroup/user.slice/app/memory.current", "1048576\n");
        MemoryStatus s = ReadMemoryStatus(root.Path());
        EXPECT_EQ(s.totalPhysical, std::min(MachineBytes(), 256 * MiB));
        EXPECT_EQ(s.availablePhysical, 32 * MiB);
    }
    // cgroup v1 memory controller, the mount showing only the container's group.
    {
        TempFolder root;
        // The mount's root is the group's own path, so that part has to be taken off and the limit
        // files lie directly in the mount folder. The line naming the memory controller decides,
        // not the cpu or the unified one.
        FakeProc(root, "5:cpu:/\n4:memory:/docker/abc\n0::/\n",
                 "40 32 0:33 /docker/abc /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
                 "42 32 0:39 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n");
        // 134217728 is 128 MiB and 125829120 is 120 MiB, so 8 MiB are left. The free swap is not
        // added to the page file figure here.
        Put(root / "sys/fs/cgroup/memory/memory.limit_in_bytes", "134217728\n");
        Put(root / "sys/fs/cgroup/memory/memory.usage_in_bytes", "125829120\n");
        MemoryStatus s = ReadMemoryStatus(root.Path());
        EXPECT_EQ(s.totalPhysical, std::min(MachineBytes(), 128 * MiB));
        EXPECT_EQ(s.availablePhysical, 8 * MiB);
        EXPECT_EQ(s.availablePageFile, 8 * MiB);
    }
    // No limit anywhere: the machine, and what meminfo says is available.
    {
        TempFolder root;
        FakeProc(root, "0::/\n", "30 23 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n");
        Put(root / "sys/fs/cgroup/memory.max", "max\n");
        MemoryStatus s = ReadMemoryStatus(root.Path());
        EXPECT_EQ(s.totalPhysical, MachineBytes());
        EXPECT_EQ(s.availablePhysical, 64 * MiB);
        EXPECT_EQ(s.availablePageFile, 65 * MiB);
    }
}

// A finite address-space limit caps the total; checked in a child so that the
// limit stays there.
TEST(MemoryStatus, AddressSpaceLimit)
{
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Taken before the limit is set, as the total expected later is the smaller of the two.
        uint64_t before = GetMemoryStatus().totalPhysical;
        long pages = 0;
        FILE* statm = fopen("/proc/self/statm", "r");
        if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1)
            _exit(2);
        fclose(statm);
        // The first number in statm is the size of the address space in pages. Adding 512 MiB to
        // it leaves the child room to go on working and bounds what may be reported as available.
        uint64_t limit =
            static_cast<uint64_t>(pages) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + 512 * MiB;
        rlimit rl{limit, limit};
        if (setrlimit(RLIMIT_AS, &rl) != 0)
            _exit(3);
        MemoryStatus s = GetMemoryStatus();
        // The available figure is only bounded, because the mapped size may have grown since statm
        // was read.
        bool ok = s.totalPhysical == std::min(before, limit) && s.availablePhysical <= 512 * MiB;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
