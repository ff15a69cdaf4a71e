// String tables: every message has an English and a Simplified Chinese text,
// keyed by its id. Each deliverable registers its own table once.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace corvale {

enum class Language { English, Chinese };

struct StringEntry {
    int id;
    const char* english;
    const char* chinese;
};

// LC_ALL, else LC_MESSAGES, else LANG; a value beginning with "zh" gives Chinese.
Language CurrentLanguage();
// Overrides the locale's choice (tests, the program's settings).
void SetLanguage(Language language);
// Goes back to the locale's choice.
void UseLocaleLanguage();

// Adds a table of entries (static storage) to this module's strings; an id
// that is already registered keeps its first text, and is noted as a duplicate
// unless the same entry registers again.
void RegisterStrings(const StringEntry* entries, size_t count);
// Ids that two different entries registered, in the order found (tests check
// that the tables of one module never share an id).
std::vector<int> DuplicateStringIds();
// The text of id in the current language (English where an entry has no
// Chinese text); empty when there is no such id.
std::string LoadString(int id);
bool HasString(int id);

} // namespace corvale
