// The About box's five lines from given system values, and this machine's
// values read independently.
#include <gtest/gtest.h>

#include <fstream>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "app/AboutInfo.h"
#include "platform/StringTable.h"

namespace corvale {
namespace {

TEST(AboutLines, FromGivenValues)
{
    SetLanguage(Language::English);
    AboutSystemValues values;
    values.computerName = "loom-07";
    values.userName = "weaver";
    values.cpu.vendor = "GenuineIntel";
    values.cpu.signature = 0x906EA;
    values.cpu.features = 0xBFEBFBFF; // bit 23 set: MMX
    values.memory.totalPhysical = uint64_t(16) << 30;
    values.memory.availablePhysical = uint64_t(3) << 30;
    values.memory.availablePageFile = (uint64_t(5) << 30) + 1023;
    values.memory.memoryLoad = 81;
    values.bDiskKnown = true;
    values.diskFreeBytes = (uint64_t(3) << 40) + 12345; // 3 TB: past 32 bits of bytes
    const AboutLines lines = FormatAboutLines(values);
    EXPECT_EQ(lines.computer, "Computer Name = loom-07");
    EXPECT_EQ(lines.user, "User Name = weaver");
    EXPECT_EQ(lines.cpu, "CPUID: GenuineIntel MMX  906EA-BFEBFBFF");
    EXPECT_EQ(lines.memory, "Total Physical Memory:\t\t16777216 (KB)\nAvailalde Physical Memory:\t3145728 (KB)\n"
                            "Total Availalde Memory:\t\t5242880 (KB)\nSystem Resources:\t\t81 %");
    EXPECT_EQ(lines.disk, "Current Disk Avail Space:\t3145728 (MB)");

    // No leaf 1 (or no such instruction): signature 0xBAD, no features, no MMX.
    values.cpu = CpuIdentity{};
    values.bDiskKnown = false;
    const AboutLines bare = FormatAboutLines(values);
    EXPECT_EQ(bare.cpu, "CPUID:    BAD-0");
    EXPECT_EQ(bare.disk, "");
    UseLocaleLanguage();
}

TEST(AboutLines, ThisMachine)
{
    const AboutSystemValues values = ReadAboutSystemValues();
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(values.computerName, std::string(host).substr(0, 79));
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(values.userName, user->pw_name);
    struct statvfs disk {};
    ASSERT_EQ(statvfs(".", &disk), 0);
    EXPECT_TRUE(values.bDiskKnown);
    // Free space moves while tests run; within a few megabytes.
    const double free = double(disk.f_bavail) * double(disk.f_frsize);
    EXPECT_NEAR(double(values.diskFreeBytes), free, 256.0 * 1024 * 1024);
#if defined(__x86_64__) || defined(__i386__)
    // /proc/cpuinfo names the same vendor.
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, vendor;
    while (std::getline(cpuinfo, line))
        if (line.rfind("vendor_id", 0) == 0) {
            vendor = line.substr(line.find(':') + 2);
            break;
        }
    EXPECT_EQ(values.cpu.vendor, vendor);
    EXPECT_NE(values.cpu.signature, 0xBADu);
#endif
}

} // namespace
} // namespace corvale
