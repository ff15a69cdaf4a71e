// The file dialog's logic without its widgets: filter patterns and default
// extensions, the typed name kept in step with the filter, what OK accepts,
// the folder listing and the Browse list's shortened names.
#include <gtest/gtest.h>

#include "app/dialogs/FileDialogState.h"
#include "app/dialogs/FolderListing.h"
#include "design_files.h"

namespace corvale::test {
namespace {

// Feeds tables of inputs to the dialog's state object, the name shortener, the pattern matcher and
// the folder listing, and compares the results without creating a widget. A state is built from
// filters, a filter index and flags, and SelectFilterPattern runs first because the later calls
// use the pattern and default extension it sets. Only then does a test pass in a typed name or
// another type. Cases that depend on the disk create their files in a temporary folder. The
// filters here are addressed by position counted from 1, so reordering them changes the expected
// values.
const std::vector<FileFilter> kLayerFilters = {{"PCX Files (*.pcx)", "*.pcx"},
                                               {"BMP Files (*.bmp)", "*.bmp"},
                                               {"TIFF Files (*.tif)", "*.tif"},
                                               {"All Type", "*.pcx;*.bmp;*.tif"}};

// A filter with one pattern gives that pattern and its extension without the dot. The fourth
// filter's list of three comes out as "*.*" with an empty extension, so there is no extension to
// force on a name.
TEST(FileDialogState, FilterGivesPatternAndDefaultExtension)
{
    struct Case {
        std::vector<FileFilter> filters;
        int index;
        const char* pattern;
        const char* defExt;
    } cases[] = {
        {kLayerFilters, 1, "*.pcx", "pcx"},
        {kLayerFilters, 0, "*.pcx", "pcx"}, // 0 counts as 1
        {kLayerFilters, 3, "*.tif", "tif"},
        {kLayerFilters, 4, "*.*", ""},
        {{{"Group Files (*.group)", "*.group"}}, 1, "*.group", "group"},
        {{{"All Files", "*.*"}}, 1, "*.*", ""}, // never "rose.*"
    };
    for (const Case& c : cases) {
        CFileDialogState state(true, c.filters, c.index, 0);
        state.SelectFilterPattern();
        EXPECT_EQ(state.m_strPattern, c.pattern) << c.index;
        EXPECT_EQ(state.m_strDefExt, c.defExt) << c.index;
        // An index of 0 must not survive in the state: it has to read back as at least 1.
        EXPECT_GE(state.m_nFilterIndex, 1);
    }
}

TEST(FileDialogState, NameFollowsTheFilter)
{
    // Only the last extension is replaced, so "rose.old.pcx" under the third filter becomes
    // "rose.old.tif", and a bare trailing dot counts as an empty extension.
    struct Case {
        int filter;
        const char* name;
        const char* shown; // null: the name box is left alone
    } cases[] = {
        {1, "rose.bmp", "rose.pcx"},
        {2, "rose", "rose.bmp"},
        {3, "rose.old.pcx", "rose.old.tif"},
        {1, "rose.", "rose.pcx"},
        {4, "rose.bmp", nullptr}, // All Type changes nothing
        {1, "", nullptr},
    };
    for (const Case& c : cases) {
        CFileDialogState state(false, kLayerFilters, c.filter, 0);
        state.SelectFilterPattern();
        auto shown = state.OnFileNameChange(c.name);
        EXPECT_EQ(shown.has_value(), c.shown != nullptr) << c.name;
        // Both sides are tested because a mismatch was only recorded above, and an empty optional
        // or a null string must not be read.
        if (shown && c.shown) {
            EXPECT_EQ(*shown, c.shown) << c.name;
        }
    }
    // Choosing another filter changes the name chosen before.
    CFileDialogState state(false, kLayerFilters, 1, 0);
    state.SelectFilterPattern();
    state.OnFileNameChange("rose.pcx");
    // OnTypeChange works on the name remembered from OnFileNameChange. The fallback "none" turns a
    // missing result into a plain mismatch.
    EXPECT_EQ(state.OnTypeChange(3).value_or("none"), "rose.tif");
    EXPECT_EQ(state.m_strPattern, "*.tif");
    EXPECT_FALSE(state.OnTypeChange(4).has_value());
    EXPECT_EQ(state.m_strPattern, "*.*");
}

TEST(FileDialogState, OkAcceptsWhatTheFlagsAllow)
{
    TempFolder dir;
    WriteFileBytes(dir.Path() / "rose.pcx", "x");
    WriteFileBytes(dir.Path() / "plain", "x");
    std::filesystem::create_directory(dir.Path() / "sub");
    using A = CFileDialogState::Accept;
    const unsigned openFlags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    const unsigned saveFlags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    struct Case {
        bool open;
        const char* typed;
        A accept;
        const char* path; // relative to dir, for ok and confirmReplace
    } cases[] = {
        {true, "rose.pcx", A::ok, "rose.pcx"},
        {true, " rose ", A::ok, "rose.pcx"}, // the filter's extension
        {true, "plain", A::ok, "plain"},     // found as typed
        {true, "tulip.pcx", A::noFile, nullptr},
        {true, "none/rose.pcx", A::noFolder, nullptr},
        {true, "sub", A::changedFolder, nullptr},
        {true, "", A::empty, nullptr},
        {false, "rose", A::confirmReplace, "rose.pcx"},
        {false, "tulip", A::ok, "tulip.pcx"},
        {false, "sub/../tulip.pcx", A::ok, "tulip.pcx"},
        {false, "none/tulip.pcx", A::noFolder, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh state for each case, because typing "sub" moves the state into that folder and
        // would shift the names after it.
        CFileDialogState state(c.open, kLayerFilters, 1, c.open ? openFlags : saveFlags);
        state.SelectFilterPattern();
        // Typed names are relative to this folder, not to the process's current directory.
        state.SetFolder(dir.Path().string());
        EXPECT_EQ(state.OnOk(c.typed), c.accept) << c.typed;
        if (c.path) {
            EXPECT_EQ(state.m_strPath, (dir.Path() / c.path).string()) << c.typed;
        }
    }
    // Replacing is accepted once confirmed; a folder typed is shown.
    CFileDialogState state(false, kLayerFilters, 1, saveFlags);
    state.SelectFilterPattern();
    state.SetFolder(dir.Path().string());
    // The second argument says that replacing is already confirmed. Without it "rose" resolves to
    // the existing rose.pcx and gives confirmReplace, as in the table.
    EXPECT_EQ(state.OnOk("rose", true), A::ok);
    EXPECT_EQ(state.OnOk("sub"), A::changedFolder);
    EXPECT_EQ(state.m_strFolder, (dir.Path() / "sub").string() + "/");
    // This depends on the step before: the folder is now "sub", so ".." leads back to the
    // temporary folder and the result holds no "..".
    EXPECT_EQ(state.PathOf("../rose.pcx"), (dir.Path() / "rose.pcx").string());
}

TEST(FileDialogState, BrowseNamesAreShortened)
{
    // In UTF-8 the 22 Chinese characters take 66 bytes. A cut after 16 bytes would end inside the
    // sixth character, so the limit has to count characters.
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {
        {"rose.pcx", "rose.pcx"},
        {"abcdefghijklmnopqrs", "abcdefghijklmnopqrs"},                 // 19: as it is
        {"abcdefghijklmnopqrst", "abcdefghijklmnop"},                   // 20, no dot: 16
        {"abcdefghijklmnopqr.pcx", "abcdefghijklmnopqr"},               // 22 with a dot: no extension
        {"abcdefghijklmnopqrstu.pcx", "abcdefghijklmnop"},              // 25: 16
        {"abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnop"},         // 30: 16
        {"玫瑰玫瑰玫瑰玫瑰玫瑰玫瑰玫瑰玫瑰玫瑰玫瑰玫瑰", "玫瑰玫瑰玫瑰玫瑰玫瑰玫瑰玫瑰玫瑰"}, // characters, not bytes
        {"玫瑰图案.pcx", "玫瑰图案.pcx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortenBrowseName(c.name), c.shown) << c.name;
    }
}

TEST(FolderListing, MatchesWithoutCaseAndSortsByName)
{
    // A semicolon separates alternatives. "*.*" also takes a name without a dot, while an empty
    // pattern list matches nothing.
    struct Case {
        const char* name;
        const char* patterns;
        bool match;
    } cases[] = {
        {"ROSE.PCX", "*.pcx", true},   {"rose.pcx", "*.PCX", true},  {"rose.bmp", "*.pcx;*.bmp", true},
        {"rose.tif", "*.pcx;*.bmp", false}, {"rose", "*.*", true},   {"rose.pcx.bak", "*.pcx", false},
        {"a.group", "*.group", true},  {"x", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesPattern(c.name, c.patterns), c.match) << c.name << " " << c.patterns;
    }
    TempFolder dir;
    // "A.pcx" and "a.pcx" must be two files, so this needs a file system that tells case apart.
    // The names with a leading dot fit the pattern or resemble a temporary file, and are expected
    // to stay out of the list.
    for (const char* name : {"b.PCX", "A.pcx", "c.bmp", "a.pcx", ".hidden.pcx", ".a.pcx.k2j3.tmp"}) {
        WriteFileBytes(dir.Path() / name, "x");
    }
    std::filesystem::create_directory(dir.Path() / "Zeta");
    // A folder whose name fits the pattern still belongs among the folders. "Zeta" shows that
    // folders are not filtered by pattern.
    std::filesystem::create_directory(dir.Path() / "alpha.pcx");
    CFolderListing listing;
    listing.Load(dir.Path().string(), "*.pcx");
    EXPECT_EQ(listing.Files(), (std::vector<std::string>{"A.pcx", "a.pcx", "b.PCX"}));
    // Plain byte order would put "Zeta" first, since capitals come before small letters.
    EXPECT_EQ(listing.Folders(), (std::vector<std::string>{"alpha.pcx", "Zeta"}));
    // The same object is loaded again, so a missing folder must also clear the three files found
    // before.
    listing.Load((dir.Path() / "none").string(), "*.*");
    EXPECT_TRUE(listing.Files().empty());
}

} // namespace
} // namespace corvale::test
