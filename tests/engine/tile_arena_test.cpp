// The tile arena: buffers carved from huge-page chunks keep their bytes apart,
// and the memory goes back to the system as the buffers go.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/TileArena.h"

namespace corvale::test {
namespace {

constexpr size_t kMB = size_t(1) << 20;

// Anonymous memory the process has resident, from the kernel's own count.
size_t ResidentAnonymousBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "RssAnon:") {
            size_t kB = 0;
            status >> kB;
            return kB * 1024;
        }
        status.ignore(4096, '\n');
    }
    ADD_FAILURE() << "no RssAnon in /proc/self/status";
    return 0;
}

void Fill(void* bytes, size_t size, uint32_t seed)
{
    auto* p = static_cast<uint8_t*>(bytes);
    for (size_t i = 0; i < size; i += 61)
        p[i] = uint8_t(seed + i / 61);
    p[size - 1] = uint8_t(seed * 7);
}

bool Holds(const void* bytes, size_t size, uint32_t seed)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; i += 61)
        if (p[i] != uint8_t(seed + i / 61))
            return false;
    return p[size - 1] == uint8_t(seed * 7);
}

// The tile sizes of the default tiles of every depth (full and edge tiles)
// come from chunks; a size that would leave much of a chunk unused does not.
TEST(TileArena, DefaultTileSizesAreServed)
{
    const struct {
        size_t size;
        bool served;
    } cases[] = {
        {576 * 3 * 144, true}, {208 * 3 * 144, true}, {1024 * 256, true}, {360 * 720, true},
        {576 * 3 * 37, true},  {1500 * 1024, false},  {100, false},       {0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTileArena::Serves(c.size), c.served) << c.size;
}

void TakeAndGiveAtRandom(std::chrono::nanoseconds slowFault)
{
    const size_t sizes[] = {576 * 3 * 144, 208 * 3 * 144, 1024 * 256, 576 * 3 * 37};
    CTileArena arena;
    arena.SetSlowHugePageFault(slowFault);
    struct Live {
        size_t size;
        uint32_t seed;
    };
    std::map<uintptr_t, Live> live;
    std::mt19937 random(25);
    uint32_t seed = 1;
    auto give = [&](std::map<uintptr_t, Live>::iterator it) {
        void* bytes = reinterpret_cast<void*>(it->first);
        EXPECT_TRUE(Holds(bytes, it->second.size, it->second.seed)) << "buffer " << it->second.seed;
        arena.Give(bytes, it->second.size);
        live.erase(it);
    };
    for (int step = 0; step < 3000; ++step) {
        // Mostly taking at first, mostly giving later, so that chunks fill,
        // empty and fill again.
        const bool take = live.empty() || int(random() % 100) < (step < 1500 ? 65 : 40);
        if (take) {
            const size_t size = sizes[random() % std::size(sizes)];
            void* bytes = arena.Take(size);
            ASSERT_NE(bytes, nullptr);
            const auto at = reinterpret_cast<uintptr_t>(bytes);
            const auto next = live.lower_bound(at);
            ASSERT_TRUE(next == live.end() || at + size <= next->first) << "overlaps the next buffer";
            if (next != live.begin()) {
                const auto before = std::prev(next);
                ASSERT_LE(before->first + before->second.size, at) << "overlaps the buffer before";
            }
            Fill(bytes, size, seed);
            live[at] = Live{size, seed++};
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            give(it);
        }
    }
    EXPECT_GT(arena.GetChunkCount(), 0u);
    while (!live.empty())
        give(live.begin());
    EXPECT_EQ(arena.GetChunkCount(), 0u);
    EXPECT_EQ(arena.GetKeptBytes(), 0u);
}

// Random takes and gives of several sizes against a model of the live
// buffers: no two overlap, each keeps what was written into it, and when all
// are given back no chunk is left mapped. With huge pages as the machine
// gives them, and with every first huge page counted slow, so that the
// chunks after it take small pages.
TEST(TileArena, BuffersKeepTheirBytesApartThroughTakesAndGives)
{
    for (const auto slow : {std::chrono::nanoseconds(std::chrono::milliseconds(3)), std::chrono::nanoseconds(0)}) {
        SCOPED_TRACE(slow.count());
        TakeAndGiveAtRandom(slow);
    }
}

// 60 MB of 24-bit tiles: resident as they are written; giving back every
// other one releases its pages although its chunk stays in use (beyond the
// few kept for reuse); giving back the rest unmaps everything.
void TakeAndGiveWatchingMemory(std::chrono::nanoseconds slowFault)
{
    const size_t size = 576 * 3 * 144;
    const int count = int(60 * kMB / size);
    CTileArena arena;
    arena.SetSlowHugePageFault(slowFault);
    const size_t start = ResidentAnonymousBytes();
    std::vector<void*> buffers;
    for (int i = 0; i < count; ++i) {
        buffers.push_back(arena.Take(size));
        ASSERT_NE(buffers.back(), nullptr);
        std::memset(buffers.back(), i, size);
    }
    const size_t full = ResidentAnonymousBytes();
    EXPECT_GE(full, start + 58 * kMB);
    EXPECT_LE(full, start + 66 * kMB);

    for (int i = 0; i < count; i += 2)
        arena.Give(buffers[size_t(i)], size);
    const size_t half = ResidentAnonymousBytes();
    EXPECT_LE(half, start + 30 * kMB + CTileArena::kMaxKeptBytes + 4 * kMB);
    EXPECT_LE(arena.GetKeptBytes(), CTileArena::kMaxKeptBytes);
    for (int i = 1; i < count; i += 2)
        EXPECT_TRUE(static_cast<uint8_t*>(buffers[size_t(i)])[size - 1] == uint8_t(i));

    for (int i = 1; i < count; i += 2)
        arena.Give(buffers[size_t(i)], size);
    EXPECT_EQ(arena.GetChunkCount(), 0u);
    EXPECT_LE(ResidentAnonymousBytes(), start + 2 * kMB);
}

// The same with huge pages as the machine gives them, and with every first
// huge page counted slow, so that the chunks after it take small pages.
TEST(TileArena, ResidentMemoryFollowsTheBuffersInUse)
{
    for (const auto slow : {std::chrono::nanoseconds(std::chrono::milliseconds(3)), std::chrono::nanoseconds(0)}) {
        SCOPED_TRACE(slow.count());
        TakeAndGiveWatchingMemory(slow);
    }
}

} // namespace
} // namespace corvale::test
