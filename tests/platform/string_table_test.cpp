/*
 * Checks that a text is picked by numeric id and current language, where the language is an
 * explicit choice or else follows the locale variables. That choice and the registered tables
 * outlive a single call, so both cases finish with UseLocaleLanguage.
 */
#include <cstdlib>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/StringTable.h"

using namespace corvale;

namespace {

// The null Chinese text makes 900001 the fallback case: it must read as English in either
// language.
const StringEntry table[] = {
    {57370, "User Break", "用户中断"},
    {57367, "NOT  SUPPORT SUCH FORMAT", "不支持此格式"},
    {900001, "English only", nullptr},
};
const StringEntry later[] = {
    {57370, "Replaced", "替换"},
    {900002, "Second table", "第二个表"},
};

// Sets the three locale variables for one check and restores them after.
class LocaleEnv {
public:
    LocaleEnv(const char* all, const char* messages, const char* lang)
    {
        const char* values[] = {all, messages, lang};
        for (int i = 0; i < 3; ++i) {
            const char* v = std::getenv(names[i]);
            // The copy has to be taken before setenv, which may invalidate the pointer from
            // getenv. An empty optional means the variable was unset, which differs from set but
            // empty.
            saved[i] = v != nullptr ? std::optional<std::string>(v) : std::nullopt;
            if (values[i] != nullptr)
                setenv(names[i], values[i], 1);
            else
                unsetenv(names[i]);
        }
    }
    ~LocaleEnv()
    {
        for (int i = 0; i < 3; ++i) {
            if (saved[i])
                setenv(names[i], saved[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        }
    }

private:
    // Same order as the constructor's values array, since one index serves both.
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved[3];
};

} // namespace

TEST(StringTable, LanguageFollowsTheLocale)
{
    UseLocaleLanguage();
    // The first non-empty variable decides, in the order all, messages, lang, even if a later one
    // is Chinese: messages "C" with lang "zh_CN.UTF-8" gives English. The last row shows that case
    // matters.
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        Language expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, Language::English},
        {nullptr, nullptr, "zh_CN.UTF-8", Language::Chinese},
        {nullptr, nullptr, "zh_TW", Language::Chinese},
        {nullptr, nullptr, "de_DE.UTF-8", Language::English},
        {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", Language::Chinese},
        {nullptr, "C", "zh_CN.UTF-8", Language::English},
        {"en_GB.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", Language::English},
        {"zh_CN.GB18030", nullptr, "en_US", Language::Chinese},
        {"", "", "zh_CN", Language::Chinese}, // empty values do not count
        {nullptr, nullptr, "ZH_cn", Language::English},
    };
    for (const auto& c : cases) {
        // Built anew in each pass and destroyed at its end, so no row sees another's variables.
        // The language must therefore be worked out afresh, not remembered from an earlier row.
        LocaleEnv env(c.all, c.messages, c.lang);
        EXPECT_EQ(CurrentLanguage(), c.expected)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    // The program's own choice overrides the locale until it is dropped.
    LocaleEnv chinese(nullptr, nullptr, "zh_CN.UTF-8");
    SetLanguage(Language::English);
    EXPECT_EQ(CurrentLanguage(), Language::English);
    UseLocaleLanguage();
    EXPECT_EQ(CurrentLanguage(), Language::Chinese);
}

TEST(StringTable, TextsById)
{
    // The order matters: table goes first, so its 57370 stays "User Break" and the entry in later
    // is the duplicate.
    RegisterStrings(table, std::size(table));
    RegisterStrings(later, std::size(later));
    SetLanguage(Language::English);
    // Spacing stays exactly as stored.
    EXPECT_EQ(LoadString(57367), "NOT  SUPPORT SUCH FORMAT");
    EXPECT_EQ(LoadString(57370), "User Break"); // the first registration keeps its text
    EXPECT_EQ(LoadString(900002), "Second table");
    EXPECT_TRUE(HasString(900001));
    EXPECT_FALSE(HasString(12345));
    EXPECT_EQ(LoadString(12345), "");
    // The second table's 57370 is noted; registering a table again is not a duplicate.
    RegisterStrings(table, std::size(table));
    // The whole list is compared, so 57370 must appear exactly once, and 57367 and 900001 not at
    // all, although both were just registered again.
    EXPECT_EQ(DuplicateStringIds(), std::vector<int>{57370});
    SetLanguage(Language::Chinese);
    EXPECT_EQ(LoadString(57370), "用户中断");
    EXPECT_EQ(LoadString(900001), "English only");
    UseLocaleLanguage();
}
