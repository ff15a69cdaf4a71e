/*
 * Works out how much memory the process can use by setting the machine's figures against its
 * cgroup limits and its address-space limit. ReadMemoryStatus collects the sources and takes the
 * smallest of each figure; a limit that is absent counts as unlimited and so drops out.
 * CgroupLimit reads which groups the process is in, FindMount finds where they are mounted, and
 * ApplyCgroup walks up the levels. GetMemoryStatus puts an injected override first and otherwise
 * reads everything afresh, with no caching.
 */
#include "platform/MemoryStatus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace corvale {

namespace {

// The largest value leaves the other side of a min unchanged. It must be tested for before any
// arithmetic, as in Apply.
constexpr uint64_t unlimited = UINT64_MAX;

std::mutex g_overrideMutex;
std::optional<MemoryStatus> g_override;

std::string ReadSmallFile(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty text, so the callers simply find no lines in it.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A number of bytes, or unlimited for "max", a missing file or garbage.
uint64_t ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string word;
    // The digit check comes before stoull because stoull accepts a sign and would turn "-1" into a
    // huge number.
    if (!(in >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
        return unlimited;
    try {
        return std::stoull(word);
    } catch (const std::exception&) {
        // Reached when the digits exceed 64 bits.
        return unlimited;
    }
}

struct Limit {
    uint64_t total = unlimited;    // the smallest limit on the way up
    uint64_t headroom = unlimited; // the smallest limit minus usage on the way up
};

// The two minima are independent and may come from different levels. A group with limit 4 GB and
// usage 1 GB below a parent with 8 GB and 7 GB gives a total of 4 GB but a headroom of 1 GB.
void Apply(Limit& limit, uint64_t max, uint64_t usage)
{
    if (max == unlimited)
        return;
    limit.total = std::min(limit.total, max);
    // Without a usage figure the limit itself is all that is known.
    uint64_t headroom = usage == unlimited ? max : usage > max ? 0 : max - usage;
    // Usage can exceed the limit; the headroom is then 0, since the unsigned subtraction would
    // wrap to a huge figure.
    limit.headroom = std::min(limit.headroom, headroom);
}

// point is where the hierarchy is mounted, already placed below the caller's root. root is the
// cgroup path that shows up at that point.
struct Mount {
    std::filesystem::path point;
    std::string root;
};

// The cgroup file system mount: cgroup2, or the v1 hierarchy of the memory controller.
std::optional<Mount> FindMount(const std::filesystem::path& root, bool v2)
{
    std::istringstream lines(ReadSmallFile(root / "proc/self/mountinfo"));
    std::string line;
    while (std::getline(lines, line)) {
        // The number of optional fields before this separator varies, so the fields behind it are
        // parsed from here rather than counted from the start.
        size_t dash = line.find(" - ");
        if (dash == std::string::npos)
            continue;
        std::istringstream head(line.substr(0, dash));
        std::istringstream tail(line.substr(dash + 3));
        std::string id, parent, devno, mountRoot, point, type, source, options;
        head >> id >> parent >> devno >> mountRoot >> point;
        tail >> type >> source >> options;
        // The added commas make "memory" match as a whole option: "rw,memory" is searched as
        // ",rw,memory,".
        bool match = v2 ? type == "cgroup2"
                        : type == "cgroup" && ("," + options + ",").find(",memory,") != std::string::npos;
        // The leading '/' must go, because joining an absolute path would discard root.
        if (match)
            return Mount{root / std::filesystem::path(point).relative_path(), mountRoot};
    }
    return std::nullopt;
}

// Walks from the process's cgroup up to the mount's top, where every level may limit.
void ApplyCgroup(Limit& limit, const std::filesystem::path& root, bool v2, const std::string& cgroupPath)
{
    auto mount = FindMount(root, v2);
    if (!mount)
        return;
    std::filesystem::path dir = mount->point;
    // Inside a cgroup namespace the mount's top already is the process's group.
    const std::string& top = mount->root;
    // The prefix has to end at a path component: a top of "/pod" covers "/pod/web" but not
    // "/podium".
    bool below = !top.empty() && cgroupPath.compare(0, top.size(), top) == 0 &&
                 (top.back() == '/' || cgroupPath.size() == top.size() || cgroupPath[top.size()] == '/');
    if (below) {
        std::string rest = cgroupPath.substr(top.size());
        // A leading '/' left in rest would make the join below replace dir altogether.
        while (!rest.empty() && rest.front() == '/')
            rest.erase(0, 1);
        // If the group's folder is not visible here, the walk begins and ends at the mount's top.
        if (!rest.empty() && std::filesystem::is_directory(dir / rest))
            dir /= rest;
    }
    const char* maxName = v2 ? "memory.max" : "memory.limit_in_bytes";
    const char* usageName = v2 ? "memory.current" : "memory.usage_in_bytes";
    for (;;) {
        Apply(limit, ReadBytes(dir / maxName), ReadBytes(dir / usageName));
        // Tested after reading, so that the mount's top is included. The parent checks end the
        // loop at the file system root.
        if (dir == mount->point || !dir.has_parent_path() || dir.parent_path() == dir)
            break;
        dir = dir.parent_path();
    }
}

Limit CgroupLimit(const std::filesystem::path& root)
{
    Limit limit;
    std::istringstream lines(ReadSmallFile(root / "proc/self/cgroup"));
    std::string line;
    while (std::getline(lines, line)) {
        size_t a = line.find(':');
        // Only the first two colons split the line, so a path may contain more. "0::/app" gives no
        // controllers and the path "/app".
        size_t b = a == std::string::npos ? std::string::npos : line.find(':', a + 1);
        if (b == std::string::npos)
            continue;
        std::string controllers = line.substr(a + 1, b - a - 1);
        std::string path = line.substr(b + 1);
        // Hierarchy 0 with no controllers is the cgroup2 entry. Where both versions are present,
        // both narrow the same limit.
        if (line.compare(0, a, "0") == 0 && controllers.empty())
            ApplyCgroup(limit, root, true, path);
        else if (("," + controllers + ",").find(",memory,") != std::string::npos)
            ApplyCgroup(limit, root, false, path);
    }
    return limit;
}

Limit AddressSpaceLimit(uint64_t pageSize)
{
    Limit limit;
    rlimit rl{};
    if (getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return limit;
    uint64_t pages = 0;
    // Read from the real /proc rather than below a caller's root, since getrlimit also describes
    // this very process. The first field is the virtual size in pages; if it cannot be read, pages
    // stays 0 and the headroom is the whole limit.
    std::ifstream statm("/proc/self/statm");
    statm >> pages;
    Apply(limit, static_cast<uint64_t>(rl.rlim_cur), pages * pageSize);
    return limit;
}

// The value of a "Name:  123 kB" line of /proc/meminfo, in bytes.
std::optional<uint64_t> MemInfo(const std::string& text, const std::string& name)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Including the colon keeps a longer name with the same beginning from matching.
        // "SwapFree:  2048 kB" gives 2097152.
        if (line.compare(0, name.size() + 1, name + ":") != 0)
            continue;
        std::istringstream value(line.substr(name.size() + 1));
        uint64_t kb = 0;
        if (value >> kb)
            return kb * 1024;
    }
    return std::nullopt;
}

} // namespace

MemoryStatus ReadMemoryStatus(const std::filesystem::path& root)
{
    // sysconf answers -1 on failure, which the cast would turn into a huge page size.
    const uint64_t pageSize = static_cast<uint64_t>(std::max(sysconf(_SC_PAGESIZE), 1L));
    const long pages = sysconf(_SC_PHYS_PAGES);
    uint64_t machine = pages > 0 ? static_cast<uint64_t>(pages) * pageSize : unlimited;

    std::string meminfo = ReadSmallFile(root / "proc/meminfo");
    uint64_t available = 0;
    if (auto a = MemInfo(meminfo, "MemAvailable")) {
        available = *a;
    } else {
        // Fallback for kernels that do not report MemAvailable. It counts free pages without
        // reclaimable cache, so the figure tends to be lower.
        long avail = sysconf(_SC_AVPHYS_PAGES);
        available = avail > 0 ? static_cast<uint64_t>(avail) * pageSize : 0;
    }
    uint64_t swapFree = MemInfo(meminfo, "SwapFree").value_or(0);

    Limit cgroup = CgroupLimit(root);
    Limit space = AddressSpaceLimit(pageSize);

    MemoryStatus status;
    status.totalPhysical = std::min({machine, cgroup.total, space.total});
    // With no source known the total becomes 0, which also forces the available physical memory to
    // 0 and leaves the load at 0.
    if (status.totalPhysical == unlimited)
        status.totalPhysical = 0;
    uint64_t headroom = std::min(cgroup.headroom, space.headroom);
    status.availablePhysical = std::min({available, headroom, status.totalPhysical});
    // Compares before adding so that the sum cannot wrap. Swap does not lift the limits: the
    // headroom caps the result below.
    uint64_t pageFile = available > unlimited - swapFree ? unlimited : available + swapFree;
    status.availablePageFile = std::min(pageFile, headroom);
    // The available figure was capped by the total, so the load stays within 0 to 100. With 8 GB
    // in total and 2 GB available it is 75; fractions are cut off.
    if (status.totalPhysical != 0)
        status.memoryLoad =
            static_cast<uint32_t>(100.0 - 100.0 * static_cast<double>(status.availablePhysical) /
                                              static_cast<double>(status.totalPhysical));
    return status;
}

MemoryStatus GetMemoryStatus()
{
    {
        // The lock covers only the copy of the override; the files are read after it is released.
        std::lock_guard lock(g_overrideMutex);
        if (g_override)
            return *g_override;
    }
    return ReadMemoryStatus("/");
}

// The figures are copied, so the caller's object need not outlive the call.
void SetMemoryStatusOverride(const MemoryStatus* status)
{
    std::lock_guard lock(g_overrideMutex);
    if (status != nullptr)
        g_override = *status;
    else
        g_override.reset();
}

} // namespace corvale
