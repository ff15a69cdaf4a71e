// The recent-file list: eight entries in "Recent File List", the latest first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/RecentFileList.h"
#include "platform/Profile.h"

namespace corvale {
namespace {

TEST(RecentFiles, EightLatestFirstStoredAsFileKeys)
{
    char pattern[] = "/tmp/corvale-recent.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path ini = folder / "Corvale.INI";
    // An old profile's framework sections stay as they are.
    ASSERT_TRUE(profile::WriteString(ini, "General", "Something", "kept"));

    CRecentFileList list(8);
    for (int i = 1; i <= 10; ++i)
        list.Add((folder / ("d" + std::to_string(i) + ".pcx")).string());
    list.Add((folder / "d5.pcx").string()); // again: moves to the front, once
    ASSERT_EQ(list.GetCount(), 8);
    EXPECT_EQ(list[0], (folder / "d5.pcx").string());
    EXPECT_EQ(list[1], (folder / "d10.pcx").string());
    EXPECT_EQ(list[7], (folder / "d3.pcx").string());
    // The name alone in the current folder; elsewhere the path, shortened in the middle.
    EXPECT_EQ(list.GetDisplayName(0, folder), "&1 d5.pcx");
    EXPECT_EQ(list.GetDisplayName(0, "/"), "&1 /tmp/.../d5.pcx"); // 33 characters in full
    CRecentFileList names(8);
    names.Add("/home/weaver/designs/spring-2027/final/rose & leaf.pcx");
    names.Add("/srv/a.pcx");
    EXPECT_EQ(names.GetDisplayName(1, "/"), "&2 /home/.../rose && leaf.pcx");
    EXPECT_EQ(names.GetDisplayName(0, "/"), "&1 /srv/a.pcx");
    list.WriteList(ini);
    EXPECT_EQ(profile::GetString(ini, "Recent File List", "File1", ""), (folder / "d5.pcx").string());
    EXPECT_EQ(profile::GetString(ini, "Recent File List", "File8", ""), (folder / "d3.pcx").string());

    list.Remove(0);
    list.WriteList(ini);
    CRecentFileList reread(8);
    reread.ReadList(ini);
    ASSERT_EQ(reread.GetCount(), 7);
    EXPECT_EQ(reread[0], (folder / "d10.pcx").string());
    EXPECT_EQ(profile::GetString(ini, "Recent File List", "File8", "<gone>"), "<gone>");
    EXPECT_EQ(profile::GetString(ini, "General", "Something", ""), "kept");
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace corvale
