/*
 * Exercises a real shared object through loading, symbol lookup and unloading, then checks which
 * paths are accepted for loading. IsMapped is static and takes just a path, so it can still be
 * asked once the CSharedLibrary is gone. The first case needs SAMPLE_LIBRARY to be absolute and
 * not yet mapped when it starts.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "platform/SharedLibrary.h"

using corvale::CSharedLibrary;
using Path = std::filesystem::path;

TEST(SharedLibrary, LoadResolveAndReallyUnload)
{
    const Path library = SAMPLE_LIBRARY;
    ASSERT_TRUE(library.is_absolute());
    EXPECT_FALSE(CSharedLibrary::IsMapped(library));
    {
        CSharedLibrary lib;
        ASSERT_TRUE(lib.Load(library)) << lib.LastError();
        EXPECT_TRUE(lib.IsLoaded());
        EXPECT_TRUE(CSharedLibrary::IsMapped(library));
        // Nothing checks this cast: the type must match the exported function's real signature,
        // and the pointer must not be called after Free.
        auto answer = reinterpret_cast<int (*)()>(lib.Resolve("SampleAnswer"));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(lib.Resolve("NoSuchFunction"), nullptr);
        lib.Free();
        EXPECT_FALSE(lib.IsLoaded());
        EXPECT_FALSE(CSharedLibrary::IsMapped(library));
        // Loaded afresh each time, and the destructor frees it.
        ASSERT_TRUE(lib.Load(library));
    }
    EXPECT_FALSE(CSharedLibrary::IsMapped(library));
}

TEST(SharedLibrary, OnlyFromAPathThatNamesAFile)
{
    TempFolder dir;
    const Path library = SAMPLE_LIBRARY;
    std::filesystem::copy_file(library, dir / "Sample.so");
    WriteBytes(dir / "Broken.so", "not a library");
    // The working directory belongs to the whole process, so it is put back at the end. The checks
    // in between are EXPECT, not ASSERT, so a failed one still reaches that line.
    const Path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    CSharedLibrary lib;
    // A bare name would let the loader search; it is refused even though the
    // current folder holds such a file.
    EXPECT_FALSE(lib.Load("Sample.so"));
    EXPECT_FALSE(lib.LastError().empty());
    // Spelled as a path it is the user's choice.
    EXPECT_TRUE(lib.Load("./Sample.so")) << lib.LastError();
    lib.Free();
    EXPECT_FALSE(lib.Load(dir / "Missing.so"));
    EXPECT_FALSE(lib.Load(dir.Path()));
    EXPECT_FALSE(lib.Load(dir / "Broken.so"));
    EXPECT_FALSE(lib.LastError().empty());
    EXPECT_FALSE(lib.IsLoaded());
    std::filesystem::current_path(saved);
}

TEST(SharedLibrary, ExecutableDirectory)
{
    // equivalent compares the directories themselves, not their spelling, so a symlink in either
    // path does no harm.
    EXPECT_TRUE(std::filesystem::equivalent(corvale::ExecutableDirectory(),
                                            Path(CORVALE_BINARY_DIR) / "tests" / "platform"));
}
