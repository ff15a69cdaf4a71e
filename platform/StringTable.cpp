/*
 * Maps message ids to entries and picks the English or Chinese text at each lookup. Tables are
 * registered first; LoadString then asks CurrentLanguage, which prefers the language set by
 * SetLanguage and otherwise reads the environment. One mutex guards the shared state, and the map
 * points into the registered arrays instead of copying them.
 */
#include "platform/StringTable.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace corvale {

namespace {

// Function-local so that tables may register from static initialisers.
struct Strings {
    std::mutex mutex;
    std::unordered_map<int, const StringEntry*> entries;
    std::vector<int> duplicates;
    std::optional<Language> chosen;
};

Strings& Table()
{
    static Strings strings;
    return strings;
}

} // namespace

Language CurrentLanguage()
{
    {
        Strings& t = Table();
        std::lock_guard lock(t.mutex);
        if (t.chosen)
            return *t.chosen;
    }
    // The first of these that is set decides, as for any POSIX program.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset: with the first two empty, LANG "zh_CN.UTF-8" gives
        // Chinese, while LC_ALL "C" ends the search with English.
        if (value != nullptr && *value != '\0')
            return std::strncmp(value, "zh", 2) == 0 ? Language::Chinese : Language::English;
    }
    return Language::English;
}

void SetLanguage(Language language)
{
    Strings& t = Table();
    std::lock_guard lock(t.mutex);
    t.chosen = language;
}

void UseLocaleLanguage()
{
    Strings& t = Table();
    std::lock_guard lock(t.mutex);
    t.chosen.reset();
}

void RegisterStrings(const StringEntry* entries, size_t count)
{
    Strings& t = Table();
    std::lock_guard lock(t.mutex);
    for (size_t i = 0; i < count; ++i) {
        auto [it, added] = t.entries.emplace(entries[i].id, &entries[i]);
        // The address tells a repeated registration of one table from two entries that share an
        // id.
        if (!added && it->second != &entries[i])
            t.duplicates.push_back(entries[i].id);
    }
}

std::vector<int> DuplicateStringIds()
{
    Strings& t = Table();
    std::lock_guard lock(t.mutex);
    return t.duplicates;
}

std::string LoadString(int id)
{
    // Must come before the lock: CurrentLanguage takes the same mutex, which is not recursive.
    Language language = CurrentLanguage();
    Strings& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(id);
    if (it == t.entries.end())
        return {};
    const StringEntry& e = *it->second;
    if (language == Language::Chinese && e.chinese != nullptr && *e.chinese != '\0')
        return e.chinese;
    return e.english != nullptr ? e.english : "";
}

bool HasString(int id)
{
    Strings& t = Table();
    std::lock_guard lock(t.mutex);
    return t.entries.count(id) != 0;
}

} // namespace corvale
