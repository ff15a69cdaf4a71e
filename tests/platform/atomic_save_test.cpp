/*
 * Checks that a save through CAtomicSave leaves either the complete old file or the complete new
 * one under the target name. The tests write through File() and then end the save in different
 * ways: by Commit, by leaving the scope, by an exception or by SIGKILL. Afterwards they compare
 * the target's bytes and the folder listing, since a leftover temporary would show only in the
 * listing. Checks that change the user or kill the process run in a forked child, and the parent
 * inspects the result.
 */
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/File.h"

using corvale::CAtomicSave;
using corvale::CFile;
using corvale::CFileException;
using Path = std::filesystem::path;

namespace {

// Steps of 7 modulo 26 give a, h, o, v, c and so on, visiting all 26 letters before repeating, so
// lost or shifted bytes show up in a comparison.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

} // namespace

TEST(AtomicSave, CommitReplacesTheFileAndKeepsItsMode)
{
    TempFolder dir;
    Path target = dir / "design.bmp";
    WriteBytes(target, "old content");
    // A mode unlike the 0644 that a new file gets under the common umask of 022, so the check
    // below shows that it was taken over from the old file.
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    {
        CAtomicSave save(target);
        EXPECT_EQ(save.TemporaryPath().parent_path(), dir.Path());
        save.File().Write("new", 3);
        // Until the commit the old file is all there is under the name.
        EXPECT_EQ(ReadBytes(target), "old content");
        save.Commit();
    }
    EXPECT_EQ(ReadBytes(target), "new");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
    EXPECT_EQ(Listing(dir.Path()), "design.bmp\n");
}

// The disk fills up halfway through the new file: the old one stays.
TEST(AtomicSave, FailureHalfwayLeavesTheOldFile)
{
    TempFolder dir;
    Path target = dir / "design.tif";
    const std::string old = Pattern(3000);
    WriteBytes(target, old);

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ kills the process. Ignored, it lets the write that crosses the limit fail
    // with EFBIG, which the file layer reports as diskFull.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Room for two parts of 4096 bytes, so the third of the four writes fails. Only the soft limit
    // is lowered, because an ordinary user could not raise the hard one again.
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int cause = 0;
    try {
        CAtomicSave save(target);
        const std::string part = Pattern(4096);
        for (int i = 0; i < 4; ++i)
            save.File().Write(part.data(), part.size());
        save.Commit();
    } catch (const CFileException& e) {
        cause = e.m_cause;
    }
    // The limit is process-wide, so it is lifted before the checks and whatever test runs next.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(cause, CFileException::diskFull);
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(Listing(dir.Path()), "design.tif\n");
}

TEST(AtomicSave, AbandonedOrFailedCommitLeavesNoTemporary)
{
    TempFolder dir;
    // Esc or an exception before the commit.
    {
        CAtomicSave save(dir / "a.pcx");
        save.File().Write("partial", 7);
    }
    EXPECT_EQ(Listing(dir.Path()), "");
    // A folder in the way: the rename fails and is reported.
    std::filesystem::create_directory(dir / "b.pcx");
    // The file inside proves that the folder in the way was neither emptied nor replaced.
    WriteBytes(dir / "b.pcx" / "inside", "x");
    int cause = 0;
    try {
        CAtomicSave save(dir / "b.pcx");
        save.File().Write("x", 1);
        save.Commit();
    } catch (const CFileException& e) {
        cause = e.m_cause;
    }
    EXPECT_NE(cause, 0);
    EXPECT_EQ(Listing(dir.Path()), "b.pcx\n");
    EXPECT_EQ(ReadBytes(dir / "b.pcx" / "inside"), "x");
    // No folder to write in.
    EXPECT_THROW(CAtomicSave(dir / "none" / "c.pcx"), CFileException);
}

TEST(AtomicSave, ALinkKeepsPointingAtTheSavedFile)
{
    TempFolder dir;
    std::filesystem::create_directory(dir / "store");
    WriteBytes(dir / "store" / "motif.bmp", "old");
    std::filesystem::create_symlink(dir / "store" / "motif.bmp", dir / "motif.bmp");
    {
        CAtomicSave save(dir / "motif.bmp");
        save.File().Write("new", 3);
        save.Commit();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "motif.bmp"));
    EXPECT_EQ(ReadBytes(dir / "store" / "motif.bmp"), "new");
    // The temporary must not stay beside the real file either, which lies in another folder than
    // the link.
    EXPECT_EQ(Listing(dir / "store"), "motif.bmp\n");
}

// Permissions bind an ordinary user; the tests may run as root, so the check
// runs in a child that has become nobody.
TEST(AtomicSave, AWriteProtectedFileIsNotReplaced)
{
    TempFolder dir;
    // Renaming over a file needs write permission on the folder only, not on the file. With the
    // folder open to everybody, a refusal can come only from the mode of the file itself.
    std::filesystem::permissions(dir.Path(), std::filesystem::perms(0777));
    WriteBytes(dir / "final.pcx", "approved");
    std::filesystem::permissions(dir / "final.pcx", std::filesystem::perms(0444));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, since a process that has given up root may no longer change it.
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        // Fails when a folder further up is closed to this user. The parent turns exit code 77
        // into a skip.
        if (access(dir.Path().c_str(), W_OK | X_OK) != 0)
            _exit(77);
        try {
            CAtomicSave save(dir / "final.pcx");
            save.File().Write("changed", 7);
            save.Commit();
        } catch (const CFileException& e) {
            // The child leaves by _exit on every path, so its copy of the TempFolder is not
            // destroyed and the parent still finds the files. Code 0 means refused as expected, 3
            // another cause, 1 that the commit went through and 2 that the user could not be
            // changed.
            _exit(e.m_cause == CFileException::accessDenied ? 0 : 3);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "the temporary folder is out of an ordinary user's reach";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadBytes(dir / "final.pcx"), "approved");
    EXPECT_EQ(Listing(dir.Path()), "final.pcx\n");
}

// A process killed in the middle of a save leaves the old file and nothing
// else: the new file has no name until it is complete.
TEST(AtomicSave, KilledSaveLeavesNoTemporaryBehind)
{
    TempFolder dir;
    Path target = dir / "design.pcx";
    WriteBytes(target, "old content");
    // The uncommitted round comes first, as it must leave the old content that the second round
    // then replaces.
    for (const bool committing : {false, true}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CAtomicSave save(target);
            const std::string part = Pattern(100000);
            save.File().Write(part.data(), part.size());
            if (committing)
                save.Commit();
            // SIGKILL cannot be caught, so no destructor gets a chance to tidy up. The _exit is
            // reached only if the signal was not sent, and WIFSIGNALED then fails.
            kill(getpid(), SIGKILL);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(Listing(dir.Path()), "design.pcx\n");
        EXPECT_EQ(ReadBytes(target), committing ? Pattern(100000) : "old content");
    }
}
