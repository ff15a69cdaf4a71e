/*
 * Reads and edits settings files by name. Each read builds a CProfileSnapshot for that one call.
 * Each write first checks its names and values and then passes a small change function to Edit,
 * which resolves the path, takes the locks, reads the file, applies the change to a CIniText and
 * saves the result. Refused input therefore never reaches the locks or the file.
 */
#include "platform/Profile.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/File.h"
#include "platform/IniText.h"
#include "platform/ProfileSnapshot.h"

namespace corvale::profile {

namespace {

// Serialises read-modify-write cycles on the files of one folder, also
// against other processes (another instance, a driver writing its INI file).
class CFolderLock {
public:
    // Locking the folder works even while the file does not exist yet. flock is advisory, so it
    // holds back only programs that take the same lock.
    explicit CFolderLock(const std::filesystem::path& folder)
    {
        // A bare file name has an empty parent path, which stands for the current directory.
        m_fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0) {
            // A signal can interrupt the wait, so it is resumed; other errors end the loop.
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~CFolderLock()
    {
        // Closing the descriptor also releases the lock.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice and drop the lock early.
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

private:
    int m_fd = -1;
};

// Created on first use, so a write during static initialisation finds it ready. One mutex serves
// all files.
std::mutex& WriteMutex()
{
    static std::mutex mutex;
    return mutex;
}

// A line break would split the line; a NUL reads back as a bad value.
bool HasLineBreak(std::string_view text)
{
    // The length of 3 is needed because a plain C string would end at the NUL and leave it out of
    // the search.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Names that would read back as something else are refused as well.
bool ValidSection(std::string_view section)
{
    // Classify ends a section name at the first ']', so "a]b" would read back as "a".
    return !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool ValidKey(std::string_view key)
{
    // The first character is tested after trimming, as the reader does it: " ;x" would be taken
    // for a comment too.
    std::string_view name = TrimBlanks(key);
    return !HasLineBreak(key) && key.find('=') == std::string_view::npos && !name.empty() &&
           name.front() != '[' && name.front() != ';' && name.front() != '#';
}

// Applies change to the file's text and writes the result atomically; change
// answers whether it changed anything.
template <typename Change> bool Edit(const std::filesystem::path& name, Change change)
{
    // Resolved before locking, because the folder to lock depends on it.
    const std::filesystem::path file = LocateProfile(name);
    std::lock_guard guard(WriteMutex());
    CFolderLock lock(file.parent_path());
    try {
        // The file must be read with both locks held, or a change saved by another writer in
        // between would be lost.
        const CProfileSnapshot old(file);
        // A file that exists but cannot be read must not be replaced by the edit alone.
        if (old.GetState() == CProfileSnapshot::State::failed)
            return false;
        CIniText ini(old.Text());
        // Nothing to change counts as success, so deleting a missing key answers true.
        if (!change(ini))
            return true;
        std::string text = ini.Text();
        // Setting a value the file already holds ends here without a save. In a state other than
        // ok the save goes ahead even if the texts are equal.
        if (old.GetState() == CProfileSnapshot::State::ok && text == old.Text())
            return true;
        CAtomicSave save(file);
        save.File().Write(text.data(), text.size());
        // Must follow the write. A CException from reading, writing or committing turns into false
        // below.
        save.Commit();
        return true;
    } catch (const CException&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::filesystem::path HomeDirectory()
{
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset. The user database is asked next, and the current directory is
    // the last resort.
    if (home != nullptr && *home != '\0')
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
        return pw->pw_dir;
    return ".";
}

} // namespace

std::filesystem::path ProfileDirectory()
{
    // Taken as it is: it may be relative, and no "corvale" folder is appended.
    if (const char* dir = std::getenv("CORVALE_PROFILE_DIR"); dir != nullptr && *dir != '\0')
        return dir;
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::filesystem::path(xdg) / "corvale";
    return HomeDirectory() / ".config" / "corvale";
}

std::filesystem::path ProfilePath(const std::string& fileName)
{
    std::filesystem::path dir = ProfileDirectory();
    // The first write of a fresh account must find its folder.
    std::error_code ec;
    // The error code overload keeps a failure from throwing; it is left to show when the file
    // itself is used.
    std::filesystem::create_directories(dir, ec);
    return dir / fileName;
}

std::filesystem::path LocateProfile(const std::filesystem::path& file)
{
    // "A.INI" goes to the profile directory, while "./A.INI" has a parent path and stays. An empty
    // path stays empty, as it would otherwise name the directory itself.
    return file.has_parent_path() || file.empty() ? file : ProfilePath(file.string());
}

std::string GetString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                      const std::string& defaultValue)
{
    // The snapshot lives for this one call, so two reads in a row may see different versions of
    // the file.
    return CProfileSnapshot(file).GetString(section, key, defaultValue);
}

int GetInt(const std::filesystem::path& file, const std::string& section, const std::string& key,
           int defaultValue)
{
    return CProfileSnapshot(file).GetInt(section, key, defaultValue);
}

double GetDouble(const std::filesystem::path& file, const std::string& section, const std::string& key,
                 double defaultValue)
{
    return CProfileSnapshot(file).GetDouble(section, key, defaultValue);
}

bool WriteString(const std::filesystem::path& file, const std::string& section, const std::string& key,
                 const std::string& value)
{
    if (!ValidSection(section) || !ValidKey(key) || HasLineBreak(value))
        return false;
    return Edit(file, [&](CIniText& ini) {
        ini.Set(section, key, value);
        // Always true, as Edit compares the texts itself to see whether a save is needed.
        return true;
    });
}

bool WriteStrings(const std::filesystem::path& file, const std::string& section,
                  const std::vector<std::pair<std::string, std::string>>& values)
{
    if (!ValidSection(section))
        return false;
    // All pairs are checked before Edit starts, so one bad pair leaves the file untouched.
    for (const auto& [key, value] : values) {
        if (!ValidKey(key) || HasLineBreak(value))
            return false;
    }
    return Edit(file, [&](CIniText& ini) {
        // If a key occurs twice in the list, the later value replaces the earlier one.
        for (const auto& [key, value] : values)
            ini.Set(section, key, value);
        return true;
    });
}

bool WriteInt(const std::filesystem::path& file, const std::string& section, const std::string& key,
              int value)
{
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating NUL, so the length comes from result.ptr. The longest int,
    // "-2147483648", takes 11 of the 16 characters.
    return WriteString(file, section, key, std::string(buffer, result.ptr));
}

bool WriteDouble(const std::filesystem::path& file, const std::string& section, const std::string& key,
                 double value, const char* format)
{
    std::string text = FormatDouble(value, format);
    // FormatDouble answers a refused format with an empty text. Writing that would store an empty
    // value, which GetDouble reads as the default.
    if (text.empty())
        return false;
    return WriteString(file, section, key, text);
}

bool DeleteKey(const std::filesystem::path& file, const std::string& section, const std::string& key)
{
    // Answers whether the edit went through, not whether the key existed. The names need no check,
    // since none of them is written.
    return Edit(file, [&](CIniText& ini) { return ini.DeleteKey(section, key); });
}

bool DeleteSection(const std::filesystem::path& file, const std::string& section)
{
    return Edit(file, [&](CIniText& ini) { return ini.DeleteSection(section); });
}

std::vector<std::string> GetSections(const std::filesystem::path& file)
{
    const CProfileSnapshot snapshot(file);
    // In a state other than ok the list is empty, so callers cannot tell that from a file without
    // sections.
    if (snapshot.GetState() != CProfileSnapshot::State::ok)
        return {};
    return snapshot.Ini().Sections();
}

std::vector<std::string> GetKeys(const std::filesystem::path& file, const std::string& section)
{
    const CProfileSnapshot snapshot(file);
    if (snapshot.GetState() != CProfileSnapshot::State::ok)
        return {};
    // Lists the keys of the first section of that name only, in file order.
    return snapshot.Ini().Keys(section);
}

} // namespace corvale::profile
