// The background writer: buffers reach the file in order while the caller
// refills the one handed back, and a failed write is raised in the caller.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "TempFolder.h"
#include "platform/BackgroundWriter.h"

using corvale::CBackgroundWriter;
using corvale::CFile;
using corvale::CFileException;

namespace {

constexpr size_t kCapacity = 64 * 1024;

// Buffers of random lengths, each filled as soon as it is handed back, with
// the capacity changing between runs of them (a buffer handed back always has
// the capacity asked for, which the scribbling checks under the sanitizer):
// the file holds them in order, as a model string of the same bytes says, and
// direct writes after Finish follow them.
TEST(BackgroundWriter, BuffersReachTheFileInOrder)
{
    TempFolder dir;
    CFile file(dir / "out.bin", CFile::modeCreate | CFile::modeReadWrite);
    const std::string head = "head";
    file.Write(head.data(), head.size());
    std::string expected = head;
    std::mt19937 random(3);
    {
        CBackgroundWriter writer(file);
        const size_t capacities[] = {kCapacity, kCapacity / 4, kCapacity, 3 * kCapacity / 2};
        size_t capacity = capacities[0];
        auto buffer = std::make_unique<uint8_t[]>(capacity);
        for (int i = 0; i < 300; ++i) {
            if (capacities[size_t(i / 75)] != capacity) {
                capacity = capacities[size_t(i / 75)];
                buffer = std::make_unique<uint8_t[]>(capacity);
            }
            const size_t count = 1 + random() % capacity;
            for (size_t k = 0; k < count; ++k)
                buffer[k] = uint8_t(i * 31 + k * 7);
            expected.append(reinterpret_cast<const char*>(buffer.get()), count);
            buffer = writer.Write(std::move(buffer), count, capacity);
            ASSERT_TRUE(buffer);
            // Scribbled over at once: the bytes queued must already be apart.
            std::memset(buffer.get(), 0xEE, capacity);
        }
        writer.Finish();
    }
    const std::string tail = "tail";
    file.Write(tail.data(), tail.size());
    expected += tail;
    file.Close();
    EXPECT_TRUE(ReadBytes(dir / "out.bin") == expected);
}

// Writes into a device that is always full: the failure comes back from a
// later Write (at the latest once the queue has been full twice over) or from
// Finish as the file layer's own exception, every later call reports it
// again, and the writer still ends cleanly.
TEST(BackgroundWriter, FailedWriteIsRaisedInTheCaller)
{
    CFile full("/dev/full", CFile::modeWrite);
    CBackgroundWriter writer(full);
    auto buffer = std::make_unique<uint8_t[]>(kCapacity);
    int raised = 0;
    int cause = -1;
    for (size_t i = 0; i < CBackgroundWriter::kDepth + 2; ++i) {
        try {
            buffer = writer.Write(std::move(buffer), kCapacity, kCapacity);
        } catch (const CFileException& e) {
            ++raised;
            cause = e.m_cause;
            buffer = std::make_unique<uint8_t[]>(kCapacity);
        }
    }
    EXPECT_GE(raised, 1);
    EXPECT_EQ(cause, CFileException::diskFull);
    EXPECT_THROW(writer.Finish(), CFileException);
    EXPECT_THROW(writer.Finish(), CFileException);
}

// A writer dropped with a buffer in hand (a save abandoned) ends without
// raising anything.
TEST(BackgroundWriter, AbandonedWriterEndsQuietly)
{
    TempFolder dir;
    CFile file(dir / "out.bin", CFile::modeCreate | CFile::modeReadWrite);
    for (int i = 0; i < 20; ++i) {
        CBackgroundWriter writer(file);
        auto buffer = std::make_unique<uint8_t[]>(kCapacity);
        buffer = writer.Write(std::move(buffer), kCapacity, kCapacity);
        buffer = writer.Write(std::move(buffer), kCapacity / 2, kCapacity);
    }
    file.Close();
    EXPECT_LE(ReadBytes(dir / "out.bin").size(), size_t(20) * (kCapacity + kCapacity / 2));
}

} // namespace
