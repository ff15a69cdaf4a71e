// The command packet and the two reply exchanges, against a scripted reader
// in virtual time.
#include "driver/CommandPacket.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

namespace corvale {
namespace {

// Reply bytes that become readable at given times.
struct ScriptedReader {
    // Times are absolute milliseconds on the test's clock, so a script written after time has
    // passed must add the current time; 0 means readable at once.
    struct Piece {
        uint64_t at;
        std::vector<unsigned char> bytes;
    };
    // Without a script the reader stays silent for good, which is how the timeouts are provoked.
    explicit ScriptedReader(std::vector<Piece> script = {}) : pieces(std::move(script)) {}

    std::vector<Piece> pieces;
    size_t next = 0;
    // Bytes that are due but not yet taken; what one read leaves over is kept for the next.
    std::vector<unsigned char> waiting;
    int reads = 0;

    // Returns at most the missing bytes and 0 when nothing is due. It changes its own state, so
    // the tests pass it with std::ref to keep the position and the read count in their own object.
    int operator()(unsigned char* into, int missing)
    {
        ++reads;
        // Stops at the first piece still in the future, so pieces must be listed in ascending
        // time.
        while (next < pieces.size() && pieces[next].at <= Clock().NowMilliseconds()) {
            waiting.insert(waiting.end(), pieces[next].bytes.begin(), pieces[next].bytes.end());
            ++next;
        }
        int n = std::min<int>(missing, static_cast<int>(waiting.size()));
        std::copy_n(waiting.begin(), n, into);
        waiting.erase(waiting.begin(), waiting.begin() + n);
        return n;
    }
};

// Puts a virtual clock behind Clock(), which the reader above consults too, so waits and arrivals
// share one time line. It is uninstalled before the member is destroyed.
class PacketExchange : public ::testing::Test {
protected:
    void SetUp() override { SetClock(&m_clock); }
    void TearDown() override { SetClock(nullptr); }
    // Milliseconds slept since the last ClearSleeps, not since the start of the test.
    uint64_t Slept() const
    {
        return std::accumulate(m_clock.Sleeps().begin(), m_clock.Sleeps().end(), uint64_t(0));
    }
    CVirtualClock m_clock;
};

std::vector<unsigned char> Reply(uint8_t code, int32_t value)
{
    std::vector<unsigned char> p(kPacketBytes);
    SetPacket(p.data(), code, value);
    return p;
}

// Turns a thrown int into a value to compare, with 0 for a normal return. Exceptions of other
// types pass through and fail the test.
int Raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (int code) {
        return code;
    }
    return 0;
}

TEST(CommandPacket, IdentifyGoesOutWithItsChecksumAndEveryPacketSumsToZero)
{
    // The 0x55 in the checksum place must be overwritten, not summed: 0x87 + 0x79 = 0x100, which
    // is 0 modulo 256.
    unsigned char packet[kPacketBytes] = {0x87, 0, 0, 0, 0, 0x55};
    FillChecksum(packet);
    const unsigned char expected[kPacketBytes] = {0x87, 0x00, 0x00, 0x00, 0x00, 0x79};
    EXPECT_EQ(0, std::memcmp(packet, expected, kPacketBytes));

    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        unsigned char p[kPacketBytes];
        for (unsigned char& b : p)
            b = static_cast<unsigned char>(random());
        FillChecksum(p);
        EXPECT_EQ((p[0] + p[1] + p[2] + p[3] + p[4] + p[5]) % 256, 0);
        EXPECT_TRUE(ChecksumValid(p));
        // XOR with 1 to 255 always changes the byte, by less than 256, so the sum can no longer be
        // 0 modulo 256.
        p[random() % 6] ^= static_cast<unsigned char>(1 + random() % 255);
        EXPECT_FALSE(ChecksumValid(p));
    }
    unsigned char p[kPacketBytes];
    // -2 is 0xFFFFFFFE and travels low byte first, so p[1] holds FE and p[4] holds FF; reading it
    // back must keep the sign.
    SetPacket(p, 0x5A, -2);
    EXPECT_EQ(p[1], 0xFE);
    EXPECT_EQ(p[4], 0xFF);
    EXPECT_EQ(PacketValue(p), -2);
}

TEST_F(PacketExchange, TransactChecksTheReply)
{
    auto withReply = [&](uint8_t code, std::vector<unsigned char> reply, bool refuseFF) {
        ScriptedReader reader({{0, reply}});
        unsigned char sent[kPacketBytes];
        unsigned char got[kPacketBytes];
        SetPacket(sent, code, code == 0x08 ? 12 : 0);
        return Raised([&] { CReplyWaiter::Transact(sent, got, std::ref(reader), refuseFF); });
    };
    auto badSum = Reply(0x87, 0x03004541);
    badSum[5] ^= 1;
    EXPECT_EQ(withReply(0x87, Reply(0x87, 0x03004541), false), 0);
    EXPECT_EQ(withReply(0x87, badSum, false), 6);
    EXPECT_EQ(withReply(0x87, Reply(0x86, 0x03004541), false), 6); // valid sum, another code
    EXPECT_EQ(withReply(0x08, Reply(0x09, 7), false), 6);
    EXPECT_EQ(withReply(0x08, Reply(0x08, 0), false), 15);
    // A value of -1, four FF bytes, raises 12 only when refuseFF is set.
    EXPECT_EQ(withReply(0x08, Reply(0x08, -1), true), 12);
    EXPECT_EQ(withReply(0x08, Reply(0x08, -1), false), 0);
    // Three FF bytes below a zero are an ordinary value, so the refusal must compare all four
    // bytes.
    EXPECT_EQ(withReply(0x08, Reply(0x08, 0x00FFFFFF), true), 0);
    // Only the announce reply is judged by its value.
    EXPECT_EQ(withReply(0x87, Reply(0x87, 0), true), 0);
}

TEST_F(PacketExchange, TransactGivesUpAfterExactlyFiftyPollsOfTwentyMs)
{
    unsigned char packet[kPacketBytes];
    unsigned char reply[kPacketBytes];
    SetPacket(packet, 0x87, 0);
    ScriptedReader silent;
    EXPECT_EQ(Raised([&] { CReplyWaiter::Transact(packet, reply, std::ref(silent), false); }), 5);
    // 50 sleeps of 20 ms make one second, with one read for each sleep.
    EXPECT_EQ(m_clock.Sleeps(), std::vector<uint32_t>(50, 20));
    EXPECT_EQ(silent.reads, 50);

    // Pieces are assembled across polls; a reply complete at the last poll still counts.
    m_clock.ClearSleeps();
    const uint64_t t0 = m_clock.NowMilliseconds();
    auto whole = Reply(0x87, 0x03004541);
    // The first two bytes are due at 30 ms and so are seen by the poll at 40 ms. The other four
    // are due at 1000 ms, just when the fiftieth sleep ends, so this passes only if the read
    // follows the sleep.
    ScriptedReader pieces(
        {{t0 + 30, {whole.begin(), whole.begin() + 2}}, {t0 + 1000, {whole.begin() + 2, whole.end()}}});
    EXPECT_EQ(Raised([&] { CReplyWaiter::Transact(packet, reply, std::ref(pieces), false); }), 0);
    EXPECT_EQ(m_clock.Sleeps().size(), 50u);
    EXPECT_EQ(0, std::memcmp(reply, whole.data(), kPacketBytes));
}

TEST_F(PacketExchange, SendAndWaitWaitsHalfASecondAndGivesUpTenSecondsAfterTheRequest)
{
    unsigned char packet[kPacketBytes];
    unsigned char reply[kPacketBytes];
    int replyBytes = 0;

    // An instant reply is still read only after 500 ms.
    SetPacket(packet, 0x89, 0);
    ScriptedReader instant({{0, Reply(0x89, 19)}});
    CReplyWaiter::SendAndWait(packet, reply, replyBytes, std::ref(instant));
    ASSERT_FALSE(m_clock.Sleeps().empty());
    EXPECT_EQ(m_clock.Sleeps().front(), 500u);
    EXPECT_GE(Slept(), 500u);
    // The reply's value is read from the request buffer, which the exchange overwrites; hence the
    // packet is set anew before each call.
    EXPECT_EQ(PacketValue(packet), 19);
    EXPECT_EQ(replyBytes, 0);

    // Silence: error 5 after ten seconds, not before and not much later.
    m_clock.ClearSleeps();
    SetPacket(packet, 0x09, 0);
    ScriptedReader silent;
    EXPECT_EQ(Raised([&] { CReplyWaiter::SendAndWait(packet, reply, replyBytes, std::ref(silent)); }), 5);
    EXPECT_GE(Slept(), 10000u);
    // The margin leaves room for one more 500 ms wait and 20 ms besides.
    EXPECT_LT(Slept(), 10000u + 520u);

    // One deadline for the whole reply: bytes that trickle in do not extend
    // it. A byte every 1.5 s completes within it; a byte every 3 s does not,
    // and the wait ends ten seconds after the request, not when the last
    // byte would come; with a limit of its own, after that limit.
    struct Trickle {
        uint32_t gapMs;
        uint32_t limitMs;
        int raised;
        uint32_t minSlept, maxSlept;
    };
    // Six bytes need 6 * 1500 = 9000 ms, inside the limit; 6 * 3000 = 18000 ms and, under the
    // shorter limit, 6 * 300 = 1800 ms are too long.
    const Trickle trickles[] = {
        {1500, CReplyWaiter::kReplyLimitMs, 0, 9000, 9520},
        {3000, CReplyWaiter::kReplyLimitMs, 5, 10000, 10520},
        {300, CReplyWaiter::kEndAfterFailureLimitMs, 5, 1000, 1520},
    };
    for (const Trickle& t : trickles) {
        SCOPED_TRACE(t.gapMs);
        m_clock.ClearSleeps();
        SetPacket(packet, 0x59, 3);
        const uint64_t t0 = m_clock.NowMilliseconds();
        auto whole = Reply(0x59, 3);
        ScriptedReader trickle;
        for (int i = 0; i < kPacketBytes; ++i)
            trickle.pieces.push_back({t0 + t.gapMs * uint64_t(i + 1), {whole[i]}});
        EXPECT_EQ(Raised([&] {
                      CReplyWaiter::SendAndWait(packet, reply, replyBytes, std::ref(trickle), t.limitMs);
                  }),
                  t.raised);
        EXPECT_GE(Slept(), t.minSlept);
        EXPECT_LT(Slept(), t.maxSlept);
        // Holds after a timeout as well: at a gap of 3000 ms three bytes have come by then, and
        // their count must not carry over into the next exchange.
        EXPECT_EQ(replyBytes, 0);
    }

    // A wrong reply is refused.
    SetPacket(packet, 0x59, 3);
    // The checksum of this reply is valid; only its code differs from the request's.
    ScriptedReader wrong({{0, Reply(0x89, 0)}});
    EXPECT_EQ(Raised([&] { CReplyWaiter::SendAndWait(packet, reply, replyBytes, std::ref(wrong)); }), 6);
    EXPECT_EQ(replyBytes, 0);
}

} // namespace
} // namespace corvale
