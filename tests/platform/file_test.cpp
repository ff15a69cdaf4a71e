#include <cerrno>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/File.h"

using corvale::CFile;
using corvale::CFileException;
using corvale::SameFile;
using Path = std::filesystem::path;

namespace {

constexpr unsigned R = CFile::modeRead;
constexpr unsigned W = CFile::modeWrite;
constexpr unsigned RW = CFile::modeReadWrite;
constexpr unsigned Excl = CFile::shareExclusive;
constexpr unsigned DenyW = CFile::shareDenyWrite;
constexpr unsigned DenyR = CFile::shareDenyRead;
constexpr unsigned DenyNone = CFile::shareDenyNone;
constexpr unsigned Compat = 0;

// Two opens of one file, and whether the second may coexist with the first,
// as the Windows sharing rules decide.
struct SharingCase {
    unsigned first;
    unsigned second;
    bool allowed;
};

const SharingCase sharingCases[] = {
    {R | DenyW, R | DenyW, true},       // two codec readers
    {R | DenyW, R | DenyNone, true},    // the second only reads
    {R | DenyW, W | DenyNone, false},   // the first denies writing
    {R | DenyW, RW | DenyW, false},     // ... also to a reader-writer
    {R | DenyNone, W | DenyNone, true}, // nobody denies anything
    {R | DenyNone, R | DenyW, true},    // nobody writes
    {W | DenyNone, R | DenyW, false},   // the second denies the first's writing
    {W | DenyR, W | DenyNone, true},    // writing is allowed by both
    {W | DenyR, R | DenyNone, false},   // the first denies reading
    {R | DenyR, R | DenyNone, false},
    {R | DenyNone, R | DenyR, false}, // the second denies the first's reading
    {W | Excl, R | DenyNone, false},  // exclusive
    {R | DenyNone, RW | Excl, false},
    {RW | Compat, R | DenyNone, false}, // no share flag: exclusive (the swap file)
    {R | DenyNone, R | Compat, false},
};

// The cause of a failed open, 0 when it opened.
int CauseOf(const std::function<void()>& open)
{
    try {
        open();
        return 0;
    } catch (const CFileException& e) {
        return e.m_cause;
    }
}

} // namespace

TEST(File, SharingWithinTheProcess)
{
    TempFolder dir;
    Path path = dir / "a.cvf";
    WriteBytes(path, "data");
    // A second name of the same file must not slip past the checks.
    std::filesystem::create_hard_link(path, dir / "alias.cvf");
    for (const SharingCase& c : sharingCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
        CFile first(path, c.first);
        CFile second;
        EXPECT_EQ(second.TryOpen(dir / "alias.cvf", c.second), c.allowed ? 0 : 11);
        EXPECT_EQ(second.IsOpen(), c.allowed);
        // The moved handle keeps its claim; once closed, the file is free.
        CFile moved(std::move(first));
        CFile third;
        EXPECT_EQ(third.TryOpen(path, c.second), c.allowed ? 0 : 11);
        moved.Close();
        second.Close();
        third.Close();
        EXPECT_EQ(CauseOf([&] { CFile again(path, c.second); }), 0);
    }
}

TEST(File, SharingAcrossProcesses)
{
    TempFolder dir;
    Path path = dir / "swap.tmp";
    WriteBytes(path, "data");
    // Only the pairs that flock can tell apart: an exclusive open against any other.
    const SharingCase cases[] = {
        {RW | Compat, R | DenyNone, false}, {R | DenyW, R | DenyW, true},
        {R | DenyNone, RW | Excl, false},   {R | DenyW, W | Excl, false},
        {R | DenyNone, W | DenyNone, true},
    };
    for (const SharingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
        int go[2];
        int result[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(result), 0);
        // The child is forked before the parent opens, so that it knows of the
        // parent's open only through the file lock.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char byte;
            if (read(go[0], &byte, 1) != 1)
                _exit(100);
            CFile file;
            char cause = static_cast<char>(file.TryOpen(path, c.second));
            file.Close();
            _exit(write(result[1], &cause, 1) == 1 ? 0 : 101);
        }
        {
            CFile first(path, c.first);
            char byte = 1;
            ASSERT_EQ(write(go[1], &byte, 1), 1);
            char cause = -1;
            ASSERT_EQ(read(result[0], &cause, 1), 1);
            EXPECT_EQ(cause, c.allowed ? 0 : 11);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (int fd : {go[0], go[1], result[0], result[1]})
            close(fd);
    }
}

TEST(File, TruncatedOnlyOnceTheLockIsHeld)
{
    TempFolder dir;
    Path path = dir / "layer.pcx";
    WriteBytes(path, "precious");
    {
        CFile reader(path, R | DenyW);
        EXPECT_EQ(CauseOf([&] { CFile writer(path, CFile::modeCreate | W | Excl); }), 11);
        EXPECT_EQ(ReadBytes(path), "precious");
        CFile keep(path, CFile::modeCreate | CFile::modeNoTruncate | R | DenyW);
        EXPECT_EQ(keep.GetLength(), 8u);
    }
    CFile writer(path, CFile::modeCreate | W | Excl);
    EXPECT_EQ(writer.GetLength(), 0u);
}

TEST(File, SixtyFourBitOffsets)
{
    TempFolder dir;
    CFile file(dir / "big.cvf", CFile::modeCreate | RW | Excl);
    const uint64_t far = (uint64_t{5} << 30) + 3; // beyond 32 bits, sparse
    const char tail[] = "tail";
    file.WriteAt(far, tail, 4);
    EXPECT_EQ(file.GetLength(), far + 4);
    char back[4] = {};
    file.ReadExactAt(far, back, 4);
    EXPECT_EQ(std::string(back, 4), "tail");
    EXPECT_EQ(file.Seek(-2, CFile::end), far + 2);
    EXPECT_EQ(file.Read(back, 4), 2u); // a short read at the end is no error
    EXPECT_EQ(std::string(back, 2), "il");
    EXPECT_EQ(file.Read(back, 4), 0u);
    EXPECT_EQ(file.GetPosition(), far + 4);
    file.SetLength(far);
    EXPECT_EQ(file.ReadAt(far - 1, back, 4), 1u);
    // Reading past what the format needs is an error.
    EXPECT_EQ(CauseOf([&] { file.ReadExactAt(far - 1, back, 2); }), CFileException::endOfFile);
    EXPECT_EQ(CauseOf([&] { file.Seek(-1, CFile::begin); }), CFileException::badSeek);
    file.Seek(0, CFile::begin);
    file.Write("head", 4);
    file.Flush();
    file.ReadExactAt(0, back, 4);
    EXPECT_EQ(std::string(back, 4), "head");
}

TEST(File, OpenFailuresByCause)
{
    TempFolder dir;
    WriteBytes(dir / "plain", "x");
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "plain", dir / "link");
    const struct {
        Path path;
        unsigned flags;
        int cause;
    } cases[] = {
        {dir / "missing.pcx", R | DenyW, CFileException::fileNotFound},
        {dir / "plain" / "x.pcx", R | DenyW, CFileException::badPath},
        {dir / "nofolder" / "x.pcx", CFile::modeCreate | W | Excl, CFileException::fileNotFound},
        {dir / std::string(300, 'n'), R | DenyW, CFileException::badPath},
        {dir / "folder", R | DenyW, CFileException::accessDenied},
        {dir / "link", R | DenyW | CFile::modeNoFollow, CFileException::badPath},
        {dir / "link", R | DenyW, 0},
        {dir / "plain", CFile::modeCreate | CFile::modeCreateNew | W | Excl, CFileException::generic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.filename().string().substr(0, 20));
        CFile file;
        EXPECT_EQ(file.TryOpen(c.path, c.flags), c.cause);
        EXPECT_EQ(file.IsOpen(), c.cause == 0);
        try {
            CFile thrown(c.path, c.flags);
            EXPECT_EQ(c.cause, 0);
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
            EXPECT_EQ(e.m_strFileName, c.path.string());
            EXPECT_NE(e.m_lOsError, 0);
        }
    }
    CFile closed;
    char byte;
    EXPECT_EQ(CauseOf([&] { closed.Read(&byte, 1); }), CFileException::invalidFile);
    EXPECT_EQ(CauseOf([&] { closed.Write(&byte, 1); }), CFileException::invalidFile);
}

TEST(File, PrivateFilesStayOurs)
{
    TempFolder dir;
    const unsigned flags = CFile::modeCreate | RW | Compat | CFile::modePrivate | CFile::modeNoFollow;
    // Created for its owner alone.
    {
        CFile swap(dir / "_@swap.tmp", flags);
    }
    EXPECT_EQ(std::filesystem::status(dir / "_@swap.tmp").permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0600));
    // Our own earlier private file is taken again, and emptied.
    WriteBytes(dir / "_@swap.tmp", "old");
    {
        CFile swap(dir / "_@swap.tmp", flags);
        EXPECT_EQ(swap.GetLength(), 0u);
    }
    // Any other file is none of ours: refused and left exactly as it was.
    WriteBytes(dir / "open.tmp", "x");
    std::filesystem::permissions(dir / "open.tmp", std::filesystem::perms(0644));
    std::filesystem::create_directory(dir / "folder.tmp");
    ASSERT_EQ(mkfifo((dir / "fifo.tmp").c_str(), 0600), 0);
    for (const char* name : {"open.tmp", "folder.tmp", "fifo.tmp"}) {
        CFile swap;
        EXPECT_NE(swap.TryOpen(dir / name, flags), 0) << name;
    }
    EXPECT_EQ(ReadBytes(dir / "open.tmp"), "x");
    EXPECT_EQ(std::filesystem::status(dir / "open.tmp").permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    // A path with a NUL byte never reaches the file its first part names.
    const std::string cut = (dir / "open.tmp").string() + std::string(1, '\0') + "_@swap.tmp";
    CFile swap;
    EXPECT_NE(swap.TryOpen(std::filesystem::path(cut), flags), 0);
    EXPECT_EQ(ReadBytes(dir / "open.tmp"), "x");
    // Planted by another user: refused.
    WriteBytes(dir / "planted.tmp", "theirs");
    if (chown((dir / "planted.tmp").c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give a file to another user here";
    EXPECT_EQ(swap.TryOpen(dir / "planted.tmp", flags), CFileException::accessDenied);
    EXPECT_EQ(ReadBytes(dir / "planted.tmp"), "theirs");
}

TEST(File, SameFileByIdentity)
{
    TempFolder dir;
    WriteBytes(dir / "a", "1");
    WriteBytes(dir / "b", "1");
    std::filesystem::create_hard_link(dir / "a", dir / "hard");
    std::filesystem::create_symlink(dir / "a", dir / "soft");
    EXPECT_TRUE(SameFile(dir / "a", dir / "hard"));
    EXPECT_TRUE(SameFile(dir / "soft", dir / "a"));
    EXPECT_TRUE(SameFile(dir / "a", dir.Path() / "." / "a"));
    EXPECT_FALSE(SameFile(dir / "a", dir / "b")); // same text, another file
    EXPECT_FALSE(SameFile(dir / "a", dir / "missing"));
    EXPECT_FALSE(SameFile(dir / "missing", dir / "missing"));
    CFile a(dir / "a", R | DenyNone);
    CFile hard(dir / "hard", R | DenyNone);
    EXPECT_EQ(a.Identity(), hard.Identity());
}
