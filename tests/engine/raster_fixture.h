// Shared set-up of the raster and tile tests: a private swap folder and a
// freshly initialised tile cache for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/RasterImage.h"
#include "engine/RasterTile.h"
#include "engine/TileCache.h"

namespace corvale::test {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvale-raster-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& Path() const { return m_path; }
    // With the trailing separator the swap file names are appended to.
    std::string Folder() const { return m_path.string() + "/"; }

private:
    std::filesystem::path m_path;
};

// Every test starts with an empty cache of the given budget; no image may
// outlive the test.
class CacheTest : public ::testing::Test {
protected:
    void InitCache(uint64_t limit, uint64_t reserve) { theTileCache.Init(limit, reserve, m_swap.Folder()); }
    void SetUp() override { InitCache(UINT64_MAX, 0); }
    void TearDown() override
    {
        theTileCache.SetSwapWriteError(0);
        EXPECT_EQ(theTileCache.GetResidentCount(), 0) << "an image outlived its test";
    }

    TempFolder m_swap;
};

// Checks the ring: symmetric links, the resident count and the byte counts.
inline ::testing::AssertionResult RingIsSound()
{
    const CTileCache& cache = theTileCache;
    CRasterTile* head = cache.GetHead();
    if (!head) {
        if (cache.GetResidentCount() != 0 || cache.GetPackedBytes() != 0 || cache.GetRawBytes() != 0)
            return ::testing::AssertionFailure() << "empty ring with counts";
        return ::testing::AssertionSuccess();
    }
    int count = 0;
    uint64_t packed = 0;
    uint64_t raw = 0;
    CRasterTile* tile = head;
    do {
        if (!tile->m_pOlder || !tile->m_pNewer || tile->m_pOlder->m_pNewer != tile ||
            tile->m_pNewer->m_pOlder != tile)
            return ::testing::AssertionFailure() << "asymmetric links at tile " << count;
        if (!(tile->m_nFlags & TILE_RESIDENT) || tile->m_nHeldBytes <= 0 || !tile->Data())
            return ::testing::AssertionFailure() << "tile in the ring without data";
        (tile->m_nFlags & TILE_PACKED ? packed : raw) += uint64_t(tile->m_nHeldBytes);
        ++count;
        if (count > cache.GetResidentCount())
            return ::testing::AssertionFailure() << "ring longer than the resident count";
        tile = tile->m_pOlder;
    } while (tile != head);
    if (count != cache.GetResidentCount())
        return ::testing::AssertionFailure() << "ring of " << count << ", count " << cache.GetResidentCount();
    if (packed != cache.GetPackedBytes() || raw != cache.GetRawBytes())
        return ::testing::AssertionFailure() << "held bytes " << packed << "/" << raw << " counted "
                                             << cache.GetPackedBytes() << "/" << cache.GetRawBytes();
    return ::testing::AssertionSuccess();
}

inline int ThrownId(const std::function<void()>& work)
{
    try {
        work();
    } catch (int id) {
        return id;
    }
    return 0;
}

} // namespace corvale::test
