// An in-place save of the tiled format killed at random moments: a child
// process loads a 40 MB file, changes a quarter of its tiles and saves in
// place; the parent kills it with SIGKILL somewhere in the save. The file
// must then load as the old image or, once the header was written, as the
// new one, every tile whole.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "cvf_fixture.h"

namespace corvale::test {
namespace {

constexpr int kSide = 6400; // 8 bits: 41 MB of pixels in 175 tiles
constexpr int kEditedRows = 1600;
constexpr int kTrials = 100;

uint32_t OldValue(int x, int y)
{
    return Pattern(8, 1, x, y);
}

uint32_t NewValue(int x, int y)
{
    return y < kEditedRows ? Pattern(8, 2, x, y) : OldValue(x, y);
}

CImageFile& Reader(CRasterImage& image)
{
    return *static_cast<CImageFile*>(image.m_pReader.get());
}

// Every tile all old or all new, and the whole image one of the two.
::testing::AssertionResult OldOrNewImage(CRasterImage& image, bool& isNew)
{
    int oldTiles = 0, newTiles = 0;
    std::vector<uint8_t> row(kSide);
    for (int t = 0; t < image.GetTileCount(); ++t) {
        const CRasterTile& tile = image.GetTile(t);
        bool old = true, fresh = true;
        for (int r = 0; r < tile.m_nRows; ++r) {
            const int y = tile.m_nFirstRow + r * image.GetRowInterleave();
            image.GetRowSpan(row.data(), y, tile.m_nFirstColumn, tile.m_nWidth);
            for (int i = 0; i < tile.m_nWidth; ++i) {
                old = old && row[size_t(i)] == OldValue(tile.m_nFirstColumn + i, y);
                fresh = fresh && row[size_t(i)] == NewValue(tile.m_nFirstColumn + i, y);
            }
        }
        if (!old && !fresh) {
            return ::testing::AssertionFailure() << "tile " << t << " is torn";
        }
        oldTiles += old && !fresh;
        newTiles += fresh && !old;
    }
    if (oldTiles > 0 && newTiles > 0) {
        return ::testing::AssertionFailure() << oldTiles << " old and " << newTiles << " new tiles";
    }
    isNew = newTiles > 0;
    return ::testing::AssertionSuccess();
}

class CvfKill : public CacheTest {
protected:
    std::string PathOf(const std::string& name) const { return (m_files.Path() / name).string(); }
    TempFolder m_files;
};

// Runs one save in a child; answers how long it ran before the parent killed
// it (or it ended, when killAfter is never reached).
std::chrono::microseconds SaveInChild(const std::string& path, std::chrono::microseconds killAfter,
                                      bool& killed)
{
    int ready[2];
    if (::pipe(ready) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        CRasterImage image;
        image.LoadFromFile(path);
        PaintRows(image, 2, 0, kEditedRows);
        const char go = 1;
        if (::write(ready[1], &go, 1) != 1) {
            ::_exit(2);
        }
        Reader(image).SaveCvf(path, image, CVF_SAVE_IN_PLACE);
        ::_exit(0);
    }
    ::close(ready[1]);
    char go = 0;
    const bool started = ::read(ready[0], &go, 1) == 1;
    ::close(ready[0]);
    const auto begun = std::chrono::steady_clock::now();
    int status = 0;
    if (started) {
        std::this_thread::sleep_for(killAfter);
        ::kill(child, SIGKILL);
    }
    ::waitpid(child, &status, 0);
    killed = WIFSIGNALED(status);
    EXPECT_TRUE(started && (killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)));
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun);
}

TEST_F(CvfKill, KilledInPlaceSaveLeavesTheOldOrTheNewImage)
{
    const std::string base = PathOf("base.cvf"), path = PathOf("killed.cvf");
    {
        CRasterImage image;
        image.AllocateTiles(kSide, kSide, 8, 1, 0, 0);
        PaintRows(image, 1, 0, kSide);
        image.SetReader(std::make_unique<CImageFile>());
        Reader(image).SaveCvf(base, image, CVF_SAVE_NEW_BACKING);
    }
    // One save to its end shows how long a save runs here.
    std::filesystem::copy_file(base, path, std::filesystem::copy_options::overwrite_existing);
    bool killed = false;
    const auto whole = SaveInChild(path, std::chrono::hours(0), killed);
    std::mt19937 random(13);
    int endedOld = 0, endedNew = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        std::filesystem::copy_file(base, path, std::filesystem::copy_options::overwrite_existing);
        const auto at =
            std::chrono::microseconds(std::uniform_int_distribution<int64_t>(0, whole.count())(random));
        SaveInChild(path, at, killed);
        CRasterImage reloaded;
        reloaded.LoadFromFile(path);
        bool isNew = false;
        ASSERT_TRUE(OldOrNewImage(reloaded, isNew)) << "killed " << at.count() << " us into the save";
        if (!killed) {
            EXPECT_TRUE(isNew) << "a save that ended left the old image";
        }
        (isNew ? endedNew : endedOld)++;
    }
    RecordProperty("ended_old", endedOld);
    RecordProperty("ended_new", endedNew);
}

} // namespace
} // namespace corvale::test
