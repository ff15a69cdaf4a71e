/*
 * Gathers facts about the machine and turns them into display texts in two separate steps.
 * ReadAboutSystemValues fills a plain struct, and a query that fails leaves its field at the
 * default instead of stopping the rest. FormatAboutLines works from that struct and the string
 * table, without asking the machine again.
 */
#include "app/AboutInfo.h"

#include <climits>
#include <cstdio>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "app/FormatText.h"
#include "platform/StringTable.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

// The names are read into buffers of this size, as the box always did.
constexpr size_t kNameBuffer = 80;
// Tested against EDX of leaf 1; with features at 0 the test fails and the MMX word stays out.
constexpr uint32_t kMmxBit = 1u << 23;

// The formats take int, so larger values stop at INT_MAX instead of wrapping negative: 2 TiB
// counted in KB is 2147483648, one too many, and shows as 2147483647.
int ClampInt(uint64_t value)
{
    return value > uint64_t(INT_MAX) ? INT_MAX : int(value);
}


} // namespace

CpuIdentity ReadCpuId()
{
    CpuIdentity cpu;
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        // Each register holds four characters, lowest byte first: 0x44434241 gives "ABCD". The
        // order is EBX, EDX, ECX, and the 13th byte of vendor stays zero to end the string.
        const unsigned parts[3] = {ebx, edx, ecx};
        char vendor[13] = {};
        for (int i = 0; i < 3; ++i)
            for (int b = 0; b < 4; ++b)
                vendor[i * 4 + b] = char(parts[i] >> (8 * b) & 0xFF);
        cpu.vendor = vendor;
        // Leaf 0 returns the highest basic leaf in EAX, so leaf 1 is asked for only where it
        // exists.
        if (eax >= 1) {
            unsigned a = 0, b = 0, c = 0, d = 0;
            __cpuid(1, a, b, c, d);
            cpu.signature = a;
            cpu.features = d;
        }
    }
#endif
    return cpu;
}

AboutSystemValues ReadAboutSystemValues()
{
    AboutSystemValues values;
    char host[kNameBuffer] = {};
    // The last byte is kept out of the call and stays zero, so a name cut to fit still ends.
    if (gethostname(host, sizeof host - 1) == 0)
        values.computerName = host;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry gives result 0 with found null, hence both tests. The name points
    // into buffer and is copied while that lives.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        values.userName = std::string(found->pw_name).substr(0, kNameBuffer - 1);
    values.cpu = ReadCpuId();
    values.memory = GetMemoryStatus();
    struct statvfs disk {};
    if (statvfs(".", &disk) == 0) {
        values.bDiskKnown = true;
        // f_bavail counts blocks of f_frsize bytes; both are widened first so the product is
        // formed in 64 bits.
        values.diskFreeBytes = uint64_t(disk.f_bavail) * uint64_t(disk.f_frsize);
    }
    return values;
}

AboutLines FormatAboutLines(const AboutSystemValues& values)
{
    RegisterAppStrings();
    AboutLines lines;
    lines.computer = FormatText(LoadString(IDS_COMPUTER_NAME), values.computerName.c_str());
    lines.user = FormatText(LoadString(IDS_USER_NAME), values.userName.c_str());
    const char* mmx = values.cpu.features & kMmxBit ? "MMX" : "";
    lines.cpu = FormatText("CPUID: %s %s  %X-%0X", values.cpu.vendor.c_str(), mmx, values.cpu.signature,
                       values.cpu.features);
    lines.memory = FormatText(LoadString(IDS_MEMORY_INFO), ClampInt(values.memory.totalPhysical / 1024),
                          ClampInt(values.memory.availablePhysical / 1024),
                          ClampInt(values.memory.availablePageFile / 1024), int(values.memory.memoryLoad));
    if (values.bDiskKnown) {
        // A folder has no drive letter here: the "(%c:)" of the text is left out.
        std::string format = LoadString(IDS_DISK_SPACE);
        // Left in place, the %c would take the number meant for the size. The pattern is five
        // characters long.
        const size_t letter = format.find("(%c:)");
        if (letter != std::string::npos)
            format.erase(letter, 5);
        // Shifting by 20 gives megabytes: 5 GiB becomes 5120.
        lines.disk = FormatText(format, ClampInt(values.diskFreeBytes >> 20));
    }
    return lines;
}

} // namespace corvale
