/*
 * Checks reading, editing and replacing of INI files through the profile functions, and the
 * snapshot that answers lookups from a single read. The tests write exact bytes, call one function
 * or a few, and compare both the answer and the bytes left in the file, since an edit must leave
 * foreign lines alone. Later tests cover permissions, links, the choice of profile directory,
 * writers in parallel processes, a foreign parser, a locale with a decimal comma and a FIFO in
 * place of the file. Environment variables and the locale belong to the whole process, so the
 * tests that change them put them back.
 */
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/IniText.h"
#include "platform/Profile.h"
#include "platform/ProfileSnapshot.h"

namespace profile = corvale::profile;
using Path = std::filesystem::path;

namespace {

using Action = std::function<std::string(const Path&)>;

// Returns the call instead of making it, so that a table row can hold it until its file exists.
// The odd default tells a missing key from one whose value is empty.
Action Get(const char* section, const char* key, const char* defaultValue = "<default>")
{
    return [=](const Path& f) { return profile::GetString(f, section, key, defaultValue); };
}

// The default 777 cannot be mistaken for the 0 that a value without digits yields.
Action Int(const char* section, const char* key, int defaultValue = 777)
{
    return [=](const Path& f) { return std::to_string(profile::GetInt(f, section, key, defaultValue)); };
}

// The value is a std::string so that a row can pass a NUL byte, which a plain C string would cut
// off.
Action Put(const char* section, const char* key, std::string value)
{
    return [=](const Path& f) { return profile::WriteString(f, section, key, value) ? "ok" : "refused"; };
}

// Answers "ok" also when there was nothing to delete; only a failed or rejected edit is "refused".
Action DelKey(const char* section, const char* key)
{
    return [=](const Path& f) { return profile::DeleteKey(f, section, key) ? "ok" : "refused"; };
}

Action DelSection(const char* section)
{
    return [=](const Path& f) { return profile::DeleteSection(f, section) ? "ok" : "refused"; };
}

// One row of the table: a file's content, one call on it, the call's answer and the content
// expected afterwards.
struct Case {
    const char* name;
    const char* before; // nullptr: no file
    Action act;
    std::string answer;
    // Null in both contents means that no file existed and that none may have been created.
    const char* after; // nullptr: the file is as before
};

} // namespace

TEST(Profile, Semantics)
{
    // Reading and deleting treat duplicates differently: a lookup stops at the first section and
    // first key of a name, while a deletion removes all of them, so that no hidden duplicate comes
    // to light. Names and values that would change the structure of the file, such as a line feed
    // or a key starting with a bracket, are refused and the file stays untouched. For integers an
    // empty value gives the default, but text without digits gives 0.
    const Case cases[] = {
        // Reading
        {"names ignore case", "[General]\nLayerCount=3\n", Get("GENERAL", "layercount"), "3", nullptr},
        {"first duplicate key wins", "[A]\nk=1\nK=2\n", Get("a", "k"), "1", nullptr},
        {"first duplicate section wins", "[A]\nk=1\n[a]\nk=2\nj=5\n", Get("A", "j"), "<default>", nullptr},
        {"missing key gives default", "[A]\nk=1\n", Get("A", "x"), "<default>", nullptr},
        {"missing file gives default", nullptr, Get("A", "k"), "<default>", nullptr},
        {"present empty value is empty", "[A]\nk=\n", Get("A", "k"), "", nullptr},
        {"blanks trimmed", "[ A ]\n\t k \t=   v v \t\n", Get("A", "k"), "v v", nullptr},
        {"value after the first =", "[A]\nk=a=b\n", Get("A", "k"), "a=b", nullptr},
        {"double quotes removed", "[A]\nk=\"  x  \"\n", Get("A", "k"), "  x  ", nullptr},
        {"single quotes removed", "[A]\nk='x'\n", Get("A", "k"), "x", nullptr},
        {"unmatched quotes kept", "[A]\nk=\"x'\n", Get("A", "k"), "\"x'", nullptr},
        {"no escapes", "[A]\nk=c:\\new\\t\n", Get("A", "k"), "c:\\new\\t", nullptr},
        {"comment is no key", "[A]\n;k=1\n#k=2\nk=3\n", Get("A", "k"), "3", nullptr},
        {"crlf read", "[A]\r\nk=1\r\n", Get("A", "k"), "1", nullptr},
        {"byte order mark skipped", "\xEF\xBB\xBF[A]\nk=1\n", Get("A", "k"), "1", nullptr},
        {"keys before any section unseen", "k=1\n[A]\n", Get("", "k"), "<default>", nullptr},
        // Integers
        {"int trailing garbage", "[A]\nk=55zz\n", Int("A", "k"), "55", nullptr},
        {"int negative", "[A]\nk=-1\n", Int("A", "k"), "-1", nullptr},
        {"int hex", "[A]\nk=0x10\n", Int("A", "k"), "16", nullptr},
        {"int negative hex", "[A]\nk=-0X1f\n", Int("A", "k"), "-31", nullptr},
        {"int leading zero is decimal", "[A]\nk=010\n", Int("A", "k"), "10", nullptr},
        {"int empty gives default", "[A]\nk=\n", Int("A", "k"), "777", nullptr},
        {"int missing gives default", "[A]\n", Int("A", "k"), "777", nullptr},
        {"int garbage gives 0", "[A]\nk=zz\n", Int("A", "k"), "0", nullptr},
        {"int bare 0x is 0", "[A]\nk=0x\n", Int("A", "k"), "0", nullptr},
        {"int quoted", "[A]\nk=\"12\"\n", Int("A", "k"), "12", nullptr},
        {"int saturates high", "[A]\nk=99999999999\n", Int("A", "k"), "2147483647", nullptr},
        {"int saturates low", "[A]\nk=-99999999999\n", Int("A", "k"), "-2147483648", nullptr},
        {"int lowest", "[A]\nk=-2147483648\n", Int("A", "k"), "-2147483648", nullptr},
        // Writing
        {"replaced in place, spelling and the rest kept", "; top\n[A]\nk=1\n; c\nz=9\nodd line\n",
         Put("a", "K", "2"), "ok", "; top\n[A]\nk=2\n; c\nz=9\nodd line\n"},
        {"first duplicate replaced", "[A]\nk=1\nk=2\n", Put("A", "k", "3"), "ok", "[A]\nk=3\nk=2\n"},
        {"appended after the section's last key", "[A]\nk=1\n\n; about B\n[B]\nx=1\n", Put("A", "n", "5"),
         "ok", "[A]\nk=1\nn=5\n\n; about B\n[B]\nx=1\n"},
        {"appended to an empty section", "[A]\n[B]\n", Put("A", "n", "5"), "ok", "[A]\nn=5\n[B]\n"},
        {"new section appended", "[A]\nk=1\n", Put("B", "x", "1"), "ok", "[A]\nk=1\n\n[B]\nx=1\n"},
        {"new file", nullptr, Put("A", "k", "v"), "ok", "[A]\nk=v\n"},
        {"last line without line end", "[A]\nk=1", Put("A", "j", "2"), "ok", "[A]\nk=1\nj=2\n"},
        {"crlf kept on replace", "[A]\r\nk=1\r\n", Put("A", "k", "2"), "ok", "[A]\r\nk=2\r\n"},
        {"crlf kept on append", "[A]\r\nk=1\r\n", Put("B", "j", "2"), "ok",
         "[A]\r\nk=1\r\n\r\n[B]\r\nj=2\r\n"},
        {"byte order mark kept", "\xEF\xBB\xBF[A]\nk=1\n", Put("A", "k", "2"), "ok",
         "\xEF\xBB\xBF[A]\nk=2\n"},
        {"value with LF refused", "[A]\nk=1\n", Put("A", "k", "a\nb"), "refused", nullptr},
        {"value with CR refused", "[A]\nk=1\n", Put("A", "k", "a\rb"), "refused", nullptr},
        {"key with LF refused", "[A]\nk=1\n", Put("A", "k\n[B]", "1"), "refused", nullptr},
        {"section with CR refused", nullptr, Put("A\r", "k", "1"), "refused", nullptr},
        {"key with = refused", "[A]\nk=1\n", Put("A", "k=x", "1"), "refused", nullptr},
        {"key like a section refused", "[A]\nk=1\n", Put("A", "[B]", "1"), "refused", nullptr},
        {"key like a comment refused", "[A]\nk=1\n", Put("A", ";k", "1"), "refused", nullptr},
        {"section with ] refused", "[A]\nk=1\n", Put("A]x", "k", "1"), "refused", nullptr},
        {"value with NUL refused", "[A]\nk=1\n", Put("A", "k", std::string("a\0b", 3)), "refused", nullptr},
        {"delete key, every duplicate", "[A]\nk=1\nj=2\nK=3\n", DelKey("a", "K"), "ok", "[A]\nj=2\n"},
        {"delete missing key changes nothing", "[A]\nj=2", DelKey("A", "k"), "ok", nullptr},
        {"delete key of missing file creates none", nullptr, DelKey("A", "k"), "ok", nullptr},
        {"delete section, comments of others kept", "; top\n[A]\nk=1\n[B]\nj=2\n[a]\nx=1\n", DelSection("A"),
         "ok", "; top\n[B]\nj=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so that no file is carried over from the row before.
        TempFolder dir;
        Path file = dir / "Test.INI";
        if (c.before != nullptr)
            WriteBytes(file, c.before);
        EXPECT_EQ(c.act(file), c.answer);
        // A row without an expected content expects the old one, so reads and refused writes are
        // also checked for leaving the bytes alone.
        const char* after = c.after != nullptr ? c.after : c.before;
        if (after != nullptr)
            EXPECT_EQ(ReadBytes(file), after);
        else
            EXPECT_FALSE(std::filesystem::exists(file));
        // Nothing but the file itself is left in its folder.
        EXPECT_EQ(Listing(dir.Path()), after != nullptr ? "Test.INI\n" : "");
    }
}

TEST(Profile, SectionsAndKeysInFileOrder)
{
    TempFolder dir;
    Path file = dir / "g.group";
    // Holds a repeated key and a section repeated in other case. Both are listed once, at the
    // place and in the spelling of their first appearance.
    WriteBytes(file, "[GENERAL]\nLayerCount=2\n[Layer1]\nfile=a\nfile=b\nOpacity=3\n[general]\nx=1\n");
    EXPECT_EQ(profile::GetSections(file), (std::vector<std::string>{"GENERAL", "Layer1"}));
    EXPECT_EQ(profile::GetKeys(file, "layer1"), (std::vector<std::string>{"file", "Opacity"}));
    EXPECT_TRUE(profile::GetKeys(file, "Layer2").empty());
    EXPECT_TRUE(profile::GetSections(dir / "missing").empty());
}

TEST(Profile, FailedWritesAreReported)
{
    // Each way to fail must come back as false, and none may leave a file behind.
    TempFolder dir;
    // The folder does not exist.
    EXPECT_FALSE(profile::WriteString(dir / "missing" / "a.ini", "A", "k", "v"));
    // A path component is a file.
    WriteBytes(dir / "plain", "x");
    EXPECT_FALSE(profile::WriteString(dir / "plain" / "a.ini", "A", "k", "v"));
    // The integer writer has to pass the failure on just as the string writer does.
    EXPECT_FALSE(profile::WriteInt(dir / "plain" / "a.ini", "A", "k", 1));
    // The profile path is a folder: it stays one, and nothing is left beside it.
    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_FALSE(profile::WriteString(dir / "folder.ini", "A", "k", "v"));
    EXPECT_FALSE(profile::DeleteSection(dir / "folder.ini", "A"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.ini"));
    EXPECT_EQ(Listing(dir.Path()), "folder.ini\nplain\n");
    // Reading a folder as a profile is no error for the caller; it gets the default.
    EXPECT_EQ(profile::GetString(dir / "folder.ini", "A", "k", "d"), "d");
    // A format that is not one double conversion is refused, not run.
    EXPECT_FALSE(profile::WriteDouble(dir / "b.ini", "A", "k", 1.0, "%s"));
    // The second conversion would read an argument that was never passed.
    EXPECT_FALSE(profile::WriteDouble(dir / "b.ini", "A", "k", 1.0, "%f %f"));
    // The format is checked before anything is written, so not even an empty file appears.
    EXPECT_FALSE(std::filesystem::exists(dir / "b.ini"));
}

// Permissions bind an ordinary user; the tests may run as root, so the checks
// run in a child that has become nobody.
TEST(Profile, ReadOnlyFolderAndFileAsAnOrdinaryUser)
{
    TempFolder dir;
    std::filesystem::create_directory(dir / "locked");
    std::filesystem::create_directory(dir / "open");
    WriteBytes(dir / "locked" / "a.ini", "[A]\nk=1\n");
    WriteBytes(dir / "open" / "b.ini", "[A]\nk=1\n");
    WriteBytes(dir / "open" / "c.ini", "[A]\nk=1\n");
    // mkdtemp makes the folder for its owner alone; others must be able to pass through it to
    // reach the two below.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));
    // The folder is locked only now, after its file was written, because an ordinary user could
    // not create the file in it any more.
    std::filesystem::permissions(dir / "locked", std::filesystem::perms(0555));
    std::filesystem::permissions(dir / "open", std::filesystem::perms(0777));
    // The file is writable for everybody, so that a refusal there can come only from its folder.
    // For b.ini it is the other way round.
    std::filesystem::permissions(dir / "locked" / "a.ini", std::filesystem::perms(0666));
    std::filesystem::permissions(dir / "open" / "b.ini", std::filesystem::perms(0444));
    std::filesystem::permissions(dir / "open" / "c.ini", std::filesystem::perms(0666));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Group before user, because the right to change the group is lost together with root.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        // A temporary folder below one that nobody may enter.
        if (access((dir / "open").c_str(), W_OK | X_OK) != 0)
            _exit(77);
        // Counts the wrong answers. At most five are possible, so the sum cannot be taken for the
        // 77 that stands for a skip.
        int failures = 0;
        // A read-only folder: the file itself is writable, but cannot be replaced.
        failures += profile::WriteString(dir / "locked" / "a.ini", "A", "k", "2") ? 1 : 0;
        failures += profile::WriteString(dir / "locked" / "new.ini", "A", "k", "2") ? 1 : 0;
        // A read-only file in a writable folder.
        failures += profile::WriteString(dir / "open" / "b.ini", "A", "k", "2") ? 1 : 0;
        failures += profile::DeleteKey(dir / "open" / "b.ini", "A", "k") ? 1 : 0;
        // A writable file in a writable folder.
        failures += profile::WriteString(dir / "open" / "c.ini", "A", "k", "2") ? 0 : 1;
        // _exit keeps the child from destroying its copy of the TempFolder, which would delete the
        // files the parent is about to check.
        _exit(failures);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "the temporary folder is out of an ordinary user's reach";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The parent compares the bytes as well, as a write could report failure and still have
    // changed the file.
    EXPECT_EQ(ReadBytes(dir / "locked" / "a.ini"), "[A]\nk=1\n");
    EXPECT_EQ(ReadBytes(dir / "open" / "b.ini"), "[A]\nk=1\n");
    EXPECT_EQ(ReadBytes(dir / "open" / "c.ini"), "[A]\nk=2\n");
    // Neither new.ini nor a temporary file may have appeared.
    EXPECT_EQ(Listing(dir / "locked"), "a.ini\n");
    EXPECT_EQ(Listing(dir / "open"), "b.ini\nc.ini\n");
}

TEST(Profile, WriteKeepsPermissionsAndFollowsLinks)
{
    TempFolder dir;
    std::filesystem::create_directory(dir / "real");
    Path real = dir / "real" / "R920A.INI";
    WriteBytes(real, "[Parameters]\nHeadCounts=1\n");
    // A mode that a freshly created file would not normally have, so a replacement that forgot to
    // copy it is noticed.
    std::filesystem::permissions(real, std::filesystem::perms(0640));
    std::filesystem::create_symlink(real, dir / "link.INI");
    // Replacing the file under the link's own name would turn the link into a regular file and
    // leave the real one at 1.
    ASSERT_TRUE(profile::WriteInt(dir / "link.INI", "Parameters", "HeadCounts", 2));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.INI"));
    EXPECT_EQ(ReadBytes(real), "[Parameters]\nHeadCounts=2\n");
    EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
}

TEST(Profile, DirectoryRule)
{
    const char* names[] = {"CORVALE_PROFILE_DIR", "XDG_CONFIG_HOME", "HOME"};
    // An optional keeps an unset variable apart from an empty one, as the two have to be restored
    // differently.
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* v = std::getenv(name);
        saved.push_back(v != nullptr ? std::optional<std::string>(v) : std::nullopt);
    }
    TempFolder dir;
    // The home folder need not exist, since working out the directory only builds a path.
    setenv("HOME", (dir.Path() / "home").c_str(), 1);
    unsetenv("CORVALE_PROFILE_DIR");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(profile::ProfileDirectory(), dir.Path() / "home" / ".config" / "corvale");
    // A relative path is passed over and the folder below HOME still applies.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(profile::ProfileDirectory(), dir.Path() / "home" / ".config" / "corvale");
    setenv("XDG_CONFIG_HOME", (dir.Path() / "xdg").c_str(), 1);
    EXPECT_EQ(profile::ProfileDirectory(), dir.Path() / "xdg" / "corvale");
    // The program's own variable wins over XDG_CONFIG_HOME and is taken as it is, without a
    // "corvale" folder below it.
    setenv("CORVALE_PROFILE_DIR", (dir.Path() / "own").c_str(), 1);
    EXPECT_EQ(profile::ProfileDirectory(), dir.Path() / "own");
    // The file name keeps its case and the folder appears for the first write.
    Path ini = profile::ProfilePath("Corvale.INI");
    EXPECT_EQ(ini, dir.Path() / "own" / "Corvale.INI");
    // The folder "own" does not exist yet, so this write has to create it.
    EXPECT_TRUE(profile::WriteInt(ini, "Printer", "Model", 2));
    EXPECT_EQ(ReadBytes(dir.Path() / "own" / "Corvale.INI"), "[Printer]\nModel=2\n");
    // A bare name is a file of the profile directory, never of the current folder.
    EXPECT_TRUE(profile::WriteString("R920A.INI", "Files", "Voltage", "/curves/a.crv"));
    EXPECT_EQ(ReadBytes(dir.Path() / "own" / "R920A.INI"), "[Files]\nVoltage=/curves/a.crv\n");
    // Section and key ignore case, but the file name does not, so another spelling names a file
    // that is not there.
    EXPECT_EQ(profile::GetString("r920a.ini", "files", "voltage", ""), ""); // the name's case counts
    EXPECT_EQ(profile::GetString("R920A.INI", "files", "voltage", ""), "/curves/a.crv");
    // The checks above are EXPECTs, which carry on after a failure, so this restore is reached
    // even then.
    for (size_t i = 0; i < std::size(names); ++i) {
        if (saved[i])
            setenv(names[i], saved[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

// Writers in several processes at once (two instances, a driver library) each
// read, edit and replace the file: no write may undo another.
TEST(Profile, ConcurrentWritersLoseNothing)
{
    // The file does not exist at first, so the writers also compete to create it.
    TempFolder dir;
    Path file = dir / "Corvale.INI";
    constexpr int writers = 4;
    constexpr int keys = 25;
    std::vector<pid_t> children;
    // Each writer has a section of its own, and together they write 4 times 25 keys. As a write
    // replaces the whole file, one working from an outdated copy would drop keys of the others.
    for (int w = 0; w < writers; ++w) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            // The write stands before "&& ok", so it is carried out even after an earlier one has
            // failed.
            for (int k = 0; k < keys; ++k)
                ok =
                    profile::WriteInt(file, "Writer" + std::to_string(w), "Key" + std::to_string(k), k) && ok;
            _exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    // All children are waited for first, so that the file is read in its final state.
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < writers; ++w) {
        // The default -1 is outside the values 0 to 24, so a lost key cannot pass for a written
        // one.
        for (int k = 0; k < keys; ++k)
            EXPECT_EQ(profile::GetInt(file, "Writer" + std::to_string(w), "Key" + std::to_string(k), -1), k);
    }
    // Whatever the writers use to take turns, nothing of it stays beside the file.
    EXPECT_EQ(Listing(dir.Path()), "Corvale.INI\n");
}

// Python's strict parser, keeping the case of names, reads what we wrote.
TEST(Profile, ConfigParserReadsOurFiles)
{
    TempFolder dir;
    Path file = dir / "doc.group";
    // The file starts with CRLF line ends and a comment, and the edits below have to fit into it.
    WriteBytes(file, "; written by hand\r\n[GENERAL]\r\nLayerCount=1\r\n");
    // The section is spelled differently on purpose. Python compares section names exactly, so a
    // second header [general] would show up in the output as a section of its own.
    ASSERT_TRUE(profile::WriteInt(file, "general", "LayerCount", 2));
    ASSERT_TRUE(profile::WriteInt(file, "GENERAL", "ActiveLayer", 1));
    for (int i = 1; i <= 2; ++i) {
        std::string section = "Layer" + std::to_string(i);
        // The value holds a blank, a semicolon and a percent sign, none of which may be cut off or
        // interpreted by either reader.
        ASSERT_TRUE(profile::WriteString(file, section, "file", "/designs/a b; 100%.cvf"));
        ASSERT_TRUE(profile::WriteString(file, section, "LoadStatus", "YES"));
        ASSERT_TRUE(profile::WriteString(file, section, "DisplayStatus", "NO"));
        ASSERT_TRUE(profile::WriteInt(file, section, "Opacity", 100 - i));
    }
    // Must replace the value of the existing key "file" and keep its spelling; a second key would
    // appear as an additional output line.
    ASSERT_TRUE(profile::WriteString(file, "layer1", "FILE", "/designs/first.pcx"));
    ASSERT_TRUE(profile::WriteDouble(file, "efValues", "Head0", 1.0 / 3, "%.2lf"));

    Path script = dir / "read.py";
    // Strict mode rejects duplicate sections and keys, the missing interpolation leaves "%" as it
    // is, and optionxform stops the parser from turning keys into lower case.
    WriteBytes(script, "import configparser, sys\n"
                       "p = configparser.ConfigParser(strict=True, interpolation=None)\n"
                       "p.optionxform = str\n"
                       "with open(sys.argv[1], encoding='utf-8') as f:\n"
                       "    p.read_file(f)\n"
                       "for s in p.sections():\n"
                       "    for k, v in p.items(s):\n"
                       "        print(s + '/' + k + '=' + v)\n");
    Path out = dir / "out.txt";
    std::string command = "/usr/bin/python3 " + script.string() + " " + file.string() + " > " + out.string();
    // system returns a wait status rather than an exit code, hence the macros in the next check.
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadBytes(file);
    // The parser keeps the order of the file, so this also checks where new keys and sections were
    // put.
    EXPECT_EQ(ReadBytes(out), "GENERAL/LayerCount=2\n"
                              "GENERAL/ActiveLayer=1\n"
                              "Layer1/file=/designs/first.pcx\n"
                              "Layer1/LoadStatus=YES\n"
                              "Layer1/DisplayStatus=NO\n"
                              "Layer1/Opacity=99\n"
                              "Layer2/file=/designs/a b; 100%.cvf\n"
                              "Layer2/LoadStatus=YES\n"
                              "Layer2/DisplayStatus=NO\n"
                              "Layer2/Opacity=98\n"
                              "efValues/Head0=0.33\n");
    // And our reader agrees with it.
    EXPECT_EQ(profile::GetString(file, "LAYER2", "File", ""), "/designs/a b; 100%.cvf");
    EXPECT_EQ(profile::GetInt(file, "Layer1", "opacity", 0), 99);
}

namespace {

// A locale whose decimal separator is a comma: installed, or built for the test.
bool UseCommaLocale(const TempFolder& dir)
{
    // The name alone is not enough: the locale must also report a comma as its decimal separator.
    // The first that does stays in force for the caller.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
        if (std::setlocale(LC_ALL, name) != nullptr && std::string(std::localeconv()->decimal_point) == ",")
            return true;
    }
    // The locale is compiled into the test's own folder, so it needs no rights on the system and
    // disappears with the folder.
    std::string command =
        "localedef -i de_DE -f UTF-8 " + (dir.Path() / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    // Only a failure to start the command counts here. Whether localedef produced a usable locale
    // is decided by setlocale below.
    if (std::system(command.c_str()) == -1)
        return false;
    // LOCPATH makes the C library look in this folder. It is needed only while the locale is
    // loaded and is removed straight after.
    setenv("LOCPATH", dir.Path().c_str(), 1);
    bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
              std::string(std::localeconv()->decimal_point) == ",";
    unsetenv("LOCPATH");
    return ok;
}

} // namespace

TEST(Profile, NumbersIgnoreTheLocale)
{
    TempFolder dir;
    if (!UseCommaLocale(dir))
        GTEST_SKIP() << "no locale with a decimal comma can be had here";
    // The locale really is in force for the C library.
    char probe[32];
    // Without this check the test could pass while the C library still wrote a point, and would
    // prove nothing.
    std::snprintf(probe, sizeof probe, "%.2f", 1.5);
    EXPECT_STREQ(probe, "1,50");

    Path file = dir / "QXR580.INI";
    EXPECT_EQ(profile::FormatDouble(1.5, "%.2lf"), "1.50");
    // The text around the conversion is kept and "%%" becomes one percent sign. "-2.000" already
    // fills the width of six, so no blank is added.
    EXPECT_EQ(profile::FormatDouble(-2.0, "EF %6.3f %%"), "EF -2.000 %");
    EXPECT_TRUE(profile::WriteDouble(file, "efValues", "Head1", 1.25, "%.2lf"));
    // A locale may also group thousands, so a long number shows that no separator gets in.
    EXPECT_TRUE(profile::WriteInt(file, "efValues", "Count", -1234567));
    EXPECT_EQ(ReadBytes(file), "[efValues]\nHead1=1.25\nCount=-1234567\n");
    EXPECT_DOUBLE_EQ(profile::GetDouble(file, "efValues", "Head1", 0.0), 1.25);

    const struct {
        const char* text;
        bool ok;
        // Parsing skips blanks and a plus sign and stops at the first character that does not
        // belong to the number: "1,5" gives 1 and "3e2x" gives 300. Text without a number, nan,
        // infinities and values too large for a double are refused.
        double value;
    } parses[] = {
        {"2.5", true, 2.5},    {" +0.125 ", true, 0.125}, {"1,5", true, 1.0},
        {"3e2x", true, 300.0}, {"-7", true, -7.0},        {"", false, 0},
        {"abc", false, 0},     {"nan", false, 0},         {"-inf", false, 0},
        {"1e999", false, 0},   {".", false, 0},
    };
    for (const auto& p : parses) {
        // A value that no row yields, to show that a refused text leaves the caller's variable
        // alone.
        double v = -99;
        EXPECT_EQ(profile::ParseDouble(p.text, v), p.ok) << p.text;
        if (p.ok)
            EXPECT_DOUBLE_EQ(v, p.value) << p.text;
        else
            EXPECT_EQ(v, -99) << p.text;
    }
    // One empty value and one that is no number; both must give the default.
    WriteBytes(file, "[efValues]\nHead0=\nHead1=x\n");
    EXPECT_EQ(profile::GetDouble(file, "efValues", "Head0", 1.0), 1.0);
    EXPECT_EQ(profile::GetDouble(file, "efValues", "Head1", 1.0), 1.0);
    // The locale applies to the whole process, so later tests would otherwise format numbers with
    // a comma.
    std::setlocale(LC_ALL, "C");
}

// One read answers every lookup as the text model's own line-by-line search
// does on the same text, duplicates, blanks and quotes included.
TEST(Profile, SnapshotAnswersAsTheTextModel)
{
    TempFolder dir;
    const Path file = dir / "R920A.INI";
    // Collects the awkward cases in one text: a key before any section, a duplicate in other case,
    // a repeated section, blanks around names, an empty section name and a header without its
    // closing bracket.
    const std::string text =
        "k0=before any section\r\n[Parameters]\r\nPrintMODE = 3\r\nHex=0x1F\r\nk=\"quoted\"\r\n"
        "printmode=8\r\n[ media0 ]\r\n XComp1 =-7\r\n;XComp2=1\r\n[Parameters]\r\nPrintMODE=9\r\n"
        "Late=1\r\n[efValues]\r\nHead0=1.25\r\nHead1=bad\r\n[]\r\nnameless=4\r\n[B\r\nopen=5\r\n";
    WriteBytes(file, text);
    const profile::CProfileSnapshot snapshot(file);
    ASSERT_EQ(snapshot.GetState(), profile::CProfileSnapshot::State::ok);
    // Built from the string and not from the file, so it serves as an independent answer for the
    // same bytes.
    const profile::CIniText reference(text);
    const struct {
        const char* section;
        const char* key;
    } keys[] = {{"Parameters", "PrintMODE"},
                {"parameters", "hex"},
                {"Parameters", "k"},
                {"Parameters", "Late"},
                {" Media0 ", " xcomp1"},
                {"Media0", "XComp2"},
                {"Missing", "k"},
                {"efValues", "Head0"},
                {"efValues", "Head1"},
                {"", "k0"},
                {"", "nameless"},
                {"b", "open"}};
    // The raw lookup is compared with the text model, the converted values with the functions that
    // read the file anew each time.
    for (const auto& k : keys) {
        SCOPED_TRACE(std::string(k.section) + "/" + k.key);
        EXPECT_EQ(snapshot.Find(k.section, k.key), reference.Find(k.section, k.key));
        EXPECT_EQ(snapshot.GetString(k.section, k.key, "d"), profile::GetString(file, k.section, k.key, "d"));
        EXPECT_EQ(snapshot.GetInt(k.section, k.key, 5), profile::GetInt(file, k.section, k.key, 5));
        EXPECT_EQ(snapshot.GetDouble(k.section, k.key, 0.5), profile::GetDouble(file, k.section, k.key, 0.5));
    }
    // Fixed expectations as well, because the comparisons above would also hold if both sides were
    // wrong in the same way. 3 is the first of the values 3, 8 and 9.
    EXPECT_EQ(snapshot.GetInt("Parameters", "PrintMODE", 0), 3);
    EXPECT_EQ(snapshot.GetInt("Parameters", "Late", 0), 0) << "a later section of the same name is not read";
    // The snapshot is the file as it was read.
    WriteBytes(file, "[Parameters]\nPrintMODE=4\n");
    // The file now says 4, but this snapshot keeps answering from its one read; a new one sees the
    // change.
    EXPECT_EQ(snapshot.GetInt("Parameters", "PrintMODE", 0), 3);
    EXPECT_EQ(profile::CProfileSnapshot(file).GetInt("Parameters", "PrintMODE", 0), 4);
    EXPECT_EQ(profile::CProfileSnapshot(dir / "missing.ini").GetState(),
              profile::CProfileSnapshot::State::missing);
}

TEST(Profile, BatchWriteIsAllOrNothing)
{
    TempFolder dir;
    const Path file = dir / "a.ini";
    WriteBytes(file, "[Media Name]\nMedia1=Silk\n[B]\nx=1\n");
    // The section is found despite its lower-case name. Media1 keeps its place, while Media0 and
    // Media2 are appended behind it in the order given.
    EXPECT_TRUE(profile::WriteStrings(file, "media name",
                                      {{"Media0", "Cotton"}, {"Media1", "Silk"}, {"Media2", "2"}}));
    EXPECT_EQ(ReadBytes(file), "[Media Name]\nMedia1=Silk\nMedia0=Cotton\nMedia2=2\n[B]\nx=1\n");
    // The pair for x is valid, yet it must not be written either, because the line feed in y
    // spoils the whole batch.
    EXPECT_FALSE(profile::WriteStrings(file, "B", {{"x", "2"}, {"y", "a\nb"}}));
    EXPECT_FALSE(profile::WriteStrings(file, "B", {{"x", "2"}, {"y", std::string("a\0b", 3)}}));
    EXPECT_FALSE(profile::WriteStrings(file, "B", {{"x", "2"}, {"=y", "1"}}));
    // x is still 1 after three refused batches, so none was applied in part.
    EXPECT_EQ(ReadBytes(file), "[Media Name]\nMedia1=Silk\nMedia0=Cotton\nMedia2=2\n[B]\nx=1\n");
}

// A value holding a NUL byte would name another file once it becomes a path.
TEST(Profile, ValueWithNulIsBad)
{
    TempFolder dir;
    const Path file = dir / "Corvale.INI";
    using namespace std::string_literals;
    // The suffix s makes a std::string of the full length; a plain literal would end at the NUL
    // byte.
    WriteBytes(file, "[SystemSetUp]\nTmpDisk=/home/u/design.pcx\0/tmp/\nFreeMem=40\n"s);
    // The default is returned, not the part before the NUL byte, which would be the path of
    // somebody's design.
    EXPECT_EQ(profile::GetString(file, "SystemSetUp", "TmpDisk", "/var/tmp/"), "/var/tmp/");
    EXPECT_EQ(profile::CProfileSnapshot(file).GetString("SystemSetUp", "TmpDisk", "/var/tmp/"), "/var/tmp/");
    // Only the value with the NUL byte is rejected; other keys of the same file can still be read.
    EXPECT_EQ(profile::GetInt(file, "SystemSetUp", "FreeMem", 25), 40);
}

// Something other than a regular file in place of an INI file reads as
// unreadable at once and is never replaced. The child's alarm turns a hang
// into a failure.
TEST(Profile, FifoInPlaceOfTheFileNeitherBlocksNorIsReplaced)
{
    TempFolder dir;
    const Path fifo = dir / "R920A.INI";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Opening a FIFO for reading normally waits for a writer, and here none ever comes. After
        // 20 seconds SIGALRM ends the child, and WIFEXITED is then false.
        alarm(20);
        // Every call must return at once: the reads with their defaults, the edits with a refusal.
        // The snapshot reports failed and not missing, since something does exist under the name.
        const bool ok =
            profile::GetString(fifo, "A", "k", "d") == "d" && profile::GetInt(fifo, "A", "k", 7) == 7 &&
            profile::CProfileSnapshot(fifo).GetState() == profile::CProfileSnapshot::State::failed &&
            !profile::WriteString(fifo, "A", "k", "v") && !profile::DeleteKey(fifo, "A", "k") &&
            profile::GetSections(fifo).empty();
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child hung on the FIFO";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat st {};
    // lstat looks at the entry itself. A write that replaced it would have left a regular file
    // here.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
