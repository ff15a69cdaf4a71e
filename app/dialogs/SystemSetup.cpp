/*
 * Keeps the memory figures of a setup dialog consistent with each other and finds folders for a
 * swap file. Free memory and system use describe one quantity from two sides: whichever field is
 * left, the free memory is limited first and the use is then derived from it. The constructor
 * leaves the free memory at 0, so it has to be assigned before OnInitDialog derives the use. The
 * folder search is independent of this state and works on mount table text.
 */
#include "app/dialogs/SystemSetup.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/TileCache.h"
#include "platform/Profile.h"

namespace corvale {

namespace {

// Memory and pseudo file systems, and those of other machines: no place for a swap file.
const std::set<std::string>& UnsuitableTypes()
{
    // Names are matched whole, which is why nfs and nfs4 both need an entry.
    static const std::set<std::string> types = {
        "proc",    "sysfs",  "devtmpfs",  "devpts",   "tmpfs",      "ramfs",   "cgroup",   "cgroup2",
        "securityfs", "pstore", "debugfs", "tracefs", "bpf",        "mqueue",  "hugetlbfs", "configfs",
        "fusectl", "autofs", "binfmt_misc", "efivarfs", "rpc_pipefs", "nfs",    "nfs4",     "cifs",
        "smb3",    "smbfs",  "ncpfs",     "afs",      "9p",         "fuse.sshfs", "sshfs", "squashfs",
        "iso9660", "udf",    "nsfs",      "selinuxfs", "fuse.gvfsd-fuse"};
    return types;
}

// The mount table writes blanks, tabs, line feeds and backslashes as octal escapes.
std::string Unescape(const std::string& field)
{
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        // Three octal digits must follow, or the backslash is kept as it stands. For \040 the
        // value is 0 * 64 + 4 * 8 + 0 = 32, a blank.
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::all_of(field.begin() + long(i) + 1, field.begin() + long(i) + 4,
                        [](char c) { return c >= '0' && c <= '7'; })) {
            text += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

// Options are compared whole, so the letters rw inside a longer option do not count.
bool MountedWritable(const std::string& options)
{
    std::istringstream list(options);
    std::string option;
    while (std::getline(list, option, ','))
        if (option == "rw")
            return true;
    return false;
}

} // namespace

// The shift gives whole megabytes, and the 1 added keeps the later divisor from being 0. Capping
// at INT32_MAX - 1 first leaves room for that addition. 16 GiB gives 16384 + 1 = 16385.
CSystemSetup::CSystemSetup(uint64_t physicalBytes, const std::filesystem::path& profile)
    : m_nPhysicalMem(int32_t(std::min<uint64_t>(physicalBytes >> 20, INT32_MAX - 1)) + 1)
{
    m_strTmpDisk = profile::GetString(profile, kSystemSetupSection, kTmpDiskKey, DefaultSwapFolder());
    // A hand-edited count outside the range would fail the dialog's own check at every Ok.
    m_nGrayscaleLevels = std::clamp(
        profile::GetInt(profile, kSystemSetupSection, kGrayscaleLevelsKey, kMaxGrayscaleLevels),
        kMinGrayscaleLevels, kMaxGrayscaleLevels);
}

void CSystemSetup::UpdateSystemUse()
{
    // Widened to 64 bits because the free megabytes times 100 can exceed 32. With 4096 of 16385
    // free, the quotient truncates to 24 and the use is 76.
    m_nSystemUse = int32_t(100 - int64_t(m_nFreeMem) * 100 / m_nPhysicalMem);
}

// The upper limit is applied last and wins: with 31 MB of physical memory the result is 15, below
// kMinFreeMem.
void CSystemSetup::LimitFreeMem()
{
    if (m_nFreeMem < kMinFreeMem)
        m_nFreeMem = kMinFreeMem;
    if (m_nFreeMem > m_nPhysicalMem / 2)
        m_nFreeMem = m_nPhysicalMem / 2;
}

void CSystemSetup::OnInitDialog()
{
    UpdateSystemUse();
}

void CSystemSetup::OnKillFocusFreeMem()
{
    LimitFreeMem();
    UpdateSystemUse();
}

void CSystemSetup::OnKillFocusSystemUse()
{
    // An entered use of 30 on 16385 MB asks for 11469 free, is limited to 8192 and comes back as
    // 51. An entry above 100 gives a negative amount, which the limit raises.
    m_nFreeMem = int32_t((100 - int64_t(m_nSystemUse)) * m_nPhysicalMem / 100);
    LimitFreeMem();
    UpdateSystemUse();
}

bool CSystemSetup::GrayscaleLevelsValid() const
{
    return m_nGrayscaleLevels >= kMinGrayscaleLevels && m_nGrayscaleLevels <= kMaxGrayscaleLevels;
}

bool CSystemSetup::Write(const std::filesystem::path& profile) const
{
    // The first failed write stops the rest, and the values already written stay. Nothing is
    // checked here, so GrayscaleLevelsValid has to be asked beforehand.
    return profile::WriteString(profile, kSystemSetupSection, kTmpDiskKey, m_strTmpDisk) &&
           profile::WriteInt(profile, kSystemSetupSection, kFreeMemKey, m_nFreeMem) &&
           profile::WriteInt(profile, kSystemSetupSection, kGrayscaleLevelsKey, m_nGrayscaleLevels);
}

std::vector<std::string> LocalSwapFolders(const std::string& mountTable)
{
    std::set<std::string> folders;
    std::istringstream lines(mountTable);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint, type, options;
        // Lines with fewer than four fields are skipped.
        if (!(fields >> device >> mountPoint >> type >> options))
            continue;
        if (UnsuitableTypes().count(type) != 0 || !MountedWritable(options))
            continue;
        // Decoded only after the split, since a decoded blank would have cut the path in two.
        std::string folder = Unescape(mountPoint);
        if (folder.empty() || folder.front() != '/')
            continue;
        // Added before the insertion so that equal folders compare equal; the root stays a single
        // slash.
        if (folder.back() != '/')
            folder += '/';
        folders.insert(folder);
    }
    return {folders.begin(), folders.end()};
}

std::vector<std::string> LocalSwapFolders()
{
    std::ifstream file("/proc/mounts");
    std::ostringstream text;
    // If the file cannot be opened, nothing is copied and the result is an empty list.
    text << file.rdbuf();
    return LocalSwapFolders(text.str());
}

} // namespace corvale
