// The values of the System Setup dialog: the swap folder, the memory kept free and the share of
// physical memory the program may use (each follows the other), and the grey-level count, stored in
// the profile section SystemSetUp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace corvale {

inline constexpr char kSystemSetupSection[] = "SystemSetUp";
inline constexpr char kTmpDiskKey[] = "TmpDisk";
inline constexpr char kFreeMemKey[] = "FreeMem";
inline constexpr char kGrayscaleLevelsKey[] = "GrayscaleLevels";
inline constexpr int kMinFreeMem = 20; // megabytes
inline constexpr int kMinGrayscaleLevels = 128;
inline constexpr int kMaxGrayscaleLevels = 256;

class CSystemSetup {
public:
    // The physical memory from its byte count; the swap folder and grey levels from the profile.
    CSystemSetup(uint64_t physicalBytes, const std::filesystem::path& profile);

    // The system use that goes with the free memory (the dialog's opening).
    void OnInitDialog();
    void OnKillFocusFreeMem();
    void OnKillFocusSystemUse();
    // A grey-level count within its range.
    bool GrayscaleLevelsValid() const;
    // The three values into the profile section.
    bool Write(const std::filesystem::path& profile) const;

    std::string m_strTmpDisk;
    int32_t m_nFreeMem = 0;
    int32_t m_nSystemUse = 0;
    int32_t m_nPhysicalMem = 0;
    int32_t m_nGrayscaleLevels = kMaxGrayscaleLevels;

private:
    void LimitFreeMem();
    void UpdateSystemUse();
};

// The folders a swap file may go in: the mount points of the writable local file systems of a
// mount table (/proc/mounts' form), each ending with "/", sorted, each once.
std::vector<std::string> LocalSwapFolders(const std::string& mountTable);
// The same from the system's mount table.
std::vector<std::string> LocalSwapFolders();

} // namespace corvale
