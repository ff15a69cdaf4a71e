// Group files: which file each entry names, what a read accepts, and that a
// rewrite keeps the rest of the file and never damages it when it fails.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/GroupFile.h"
#include "design_files.h"
#include "platform/Exceptions.h"

namespace corvale::test {
namespace {

// Checks how group files, INI texts with a general section and one numbered section per layer, are
// resolved, read and rewritten. ResolveLayerPath turns one stored value into a path or into none,
// and the lists that Read returns follow the same mapping. The write tests begin with an existing
// file, call Write and examine the bytes left on disk, once also through Python's own parser.
// Tests that touch the disk work in their own TempFolder, which lets the last one count what a
// failed write leaves behind.
TEST(GroupFile, EachFileValueNamesItsLayerFile)
{
    const std::string folder = "/p/";
    struct Case {
        const char* value;
        const char* path; // null: names no file
    } cases[] = {
        {"a.pcx", "/p/a.pcx"},
        {"sub\\a.pcx", "/p/a.pcx"},
        {"sub/a.pcx", "/p/a.pcx"},
        {"../up/a.pcx", "/p/a.pcx"},
        {"/abs/a.pcx", "/abs/a.pcx"},
        {"C:\\x\\a.pcx", "/p/a.pcx"},
        {"d:a.pcx", "/p/a.pcx"},
        {"A.PCX", "/p/A.PCX"},
        {"UNKNOWN", nullptr},
        {"unknown", nullptr},
        {"Unknown", nullptr},
        {"", nullptr},
    };
    // A value that starts with a slash is kept whole. From the others only the part after the last
    // slash, backslash or drive colon remains and is joined to the folder, so "C:\x\a.pcx" gives
    // "/p/a.pcx". Letter case is kept in names but ignored for UNKNOWN.
    for (const Case& c : cases) {
        auto path = CGroupFile::ResolveLayerPath(folder, c.value);
        if (c.path) {
            // ASSERT stops the test here, so an empty optional is never dereferenced on the next
            // line.
            ASSERT_TRUE(path.has_value()) << c.value;
            EXPECT_EQ(*path, c.path) << c.value;
        } else {
            EXPECT_FALSE(path.has_value()) << c.value;
        }
    }
}

TEST(GroupFile, ReadListsTheNamedFilesInLayerOrder)
{
    TempFolder dir;
    const std::string group = dir.Folder() + "g.group";
    struct Case {
        const char* text;
        int count;
        std::vector<std::string> names; // files in dir
    } cases[] = {
        // Quotes, keys and sections in other letter case, CRLF lines.
        {"[general]\r\nlayercount = 3\r\n[LAYER1]\r\nFILE=\"a.pcx\"\r\n[layer2]\r\nFile=sub\\B.TIF\r\n"
         "[Layer3]\r\nfile=C:\\x\\c.cvf\r\n",
         3, {"a.pcx", "B.TIF", "c.cvf"}},
        // UNKNOWN, empty and missing entries are left out; sections past the
        // count are ignored; Layer01 is not Layer1.
        {"[GENERAL]\nLayerCount=4\n[Layer01]\nfile=x.pcx\n[Layer2]\nfile=unknown\n[Layer3]\nfile=\n"
         "[Layer4]\nfile=d.bmp\n[Layer5]\nfile=e.bmp\n",
         4, {"d.bmp"}},
        // A huge count costs only the sections that exist.
        {"[GENERAL]\nLayerCount=2147483647\n[Layer2]\nfile=b.pcx\n[Layer1]\nfile=a.pcx\n"
         "[Layer2147483647]\nfile=z.pcx\n",
         2147483647, {"a.pcx", "b.pcx", "z.pcx"}},
        {"[GENERAL]\nLayerCount=0\n[Layer1]\nfile=a.pcx\n", 0, {}},
        {"[GENERAL]\nLayerCount=-3\n[Layer1]\nfile=a.pcx\n", -3, {}},
        {"[Layer1]\nfile=a.pcx\n", 0, {}},
    };
    for (const Case& c : cases) {
        WriteFileBytes(group, c.text);
        // The expected paths are in order of layer number, not of position in the file: in the
        // huge-count case Layer2 is written before Layer1, yet a.pcx comes first.
        std::vector<std::string> want;
        for (const std::string& name : c.names) {
            want.push_back(dir.Folder() + name);
        }
        const GroupContents contents = CGroupFile::Read(group);
        // The count is returned as stored, even when negative, and does not give the number of
        // paths: a count of 4 comes with one path in the second case.
        EXPECT_EQ(contents.nLayerCount, c.count) << c.text;
        EXPECT_EQ(contents.paths, want) << c.text;
    }
    // The exception is caught by hand because its cause has to be examined; a read that does not
    // throw is reported by ADD_FAILURE.
    try {
        CGroupFile::Read(dir.Folder() + "none.group");
        ADD_FAILURE() << "a missing group file read";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    }
}

TEST(GroupFile, RewriteKeepsOtherContentAndReadsWithConfigparser)
{
    TempFolder dir;
    const std::string group = dir.Folder() + "g.group";
    // The section is [layer1] and the key FILE, unlike the spelling of new entries. The rewrite
    // must match them regardless of case: configparser lowers key names, so an added "file" beside
    // FILE would be a duplicate, which it rejects.
    WriteFileBytes(group, "; made by hand\n[GENERAL]\nLayerCount=5\nAuthor=me\n[layer1]\nFILE=old.pcx\n"
                          "Note=kept\n[Layer5]\nfile=gone.pcx\n");
    CGroupFile::Write(group, 1,
                      {{dir.Folder() + "a.pcx", true, 100}, {kUnknownLayerFile, false, 40}});
    const std::string text = ReadFileBytes(group);
    EXPECT_NE(text.find("; made by hand\n"), std::string::npos);
    EXPECT_NE(text.find("Author=me\n"), std::string::npos);
    EXPECT_NE(text.find("Note=kept\n"), std::string::npos);
    EXPECT_EQ(text.find("old.pcx"), std::string::npos);
    // The count falls from 5 to 2, but the section beyond it stays in the file; a read ignores it.
    EXPECT_NE(text.find("[Layer5]\nfile=gone.pcx\n"), std::string::npos);

    // Interpolation is off so that a percent sign in a value is taken literally. Section names are
    // case-sensitive here, so the lookup also requires that "layer1" kept its spelling while the
    // new section is "Layer2".
    const std::string script = "import configparser,sys\n"
                               "c=configparser.ConfigParser(interpolation=None)\n"
                               "c.read(sys.argv[1])\n"
                               "g=c[\"GENERAL\"]\n"
                               "print(g[\"layercount\"],g[\"activelayer\"])\n"
                               "for s in (\"layer1\",\"Layer2\"):\n"
                               " l=c[s]\n"
                               " print(l[\"file\"],l[\"loadstatus\"],l[\"displaystatus\"],l[\"opacity\"])\n";
    std::string quoted;
    for (char ch : script) {
        // Inside a single-quoted shell argument a quote must close the string, be escaped and open
        // it again.
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    }
    // Error output is merged into the pipe, so a Python traceback appears in the failure message.
    FILE* pipe = ::popen(("/usr/bin/python3 -c '" + quoted + "' " + group + " 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        out.append(buffer, n);
    }
    ASSERT_EQ(::pclose(pipe), 0) << out;
    // The first line is the layer count and the active layer. The display flag becomes YES or NO,
    // while the load status is YES even for the entry without a file.
    EXPECT_EQ(out, "2 1\n" + dir.Folder() + "a.pcx YES YES 100\nUNKNOWN YES NO 40\n");
}

TEST(GroupFile, FailedWriteLeavesTheOldFile)
{
    TempFolder dir;
    const std::string group = dir.Folder() + "g.group";
    const std::string old = "[GENERAL]\nLayerCount=1\n[Layer1]\nfile=a.pcx\n";
    WriteFileBytes(group, old);
    std::vector<GroupLayerEntry> many;
    // Each name has at least 28 characters, so 400 entries need over 11,200 bytes and are sure to
    // exceed the limit of 4096 partway through.
    for (int i = 0; i < 400; ++i) {
        many.push_back({dir.Folder() + "layer-with-a-long-name-" + std::to_string(i) + ".pcx", true, 100});
    }
    // The disk fills up halfway.
    int cause = 0;
    try {
        // The limit lives only inside the try block, so it does not affect the rest of the test.
        CFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.IsSet());
        CGroupFile::Write(group, 0, many);
    } catch (const CFileException& e) {
        cause = e.m_cause;
    }
    EXPECT_EQ(cause, CFileException::diskFull);
    EXPECT_EQ(ReadFileBytes(group), old);

    // A value that cannot be stored.
    EXPECT_THROW(CGroupFile::Write(group, 0, {{dir.Folder() + "a\nb.pcx", true, 100}}), CException);
    // A line break inside the path would split the entry into two lines, so Write has to refuse it
    // and leave the old bytes as they were.
    EXPECT_EQ(ReadFileBytes(group), old);
    // Nothing but the group file is left in the folder.
    int entries = 0;
    // A temporary file left by either failed write would raise the count above one.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

} // namespace
} // namespace corvale::test
