// Column records and the pass stream against a reference written from the
// record and stream format alone.
#include "driver/ColumnBuilder.h"
#include "driver/PlaneBuffer.h"
#include "driver/PrintBlock.h"
#include "driver/models/ModelProfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace corvale {
namespace {

// Checks the column builder against records computed straight from the record layout. A Windows
// object owns four ink planes and hands them to the global theColumnBuilder, SlotRunner gives the
// builder print blocks and collects its records, and ReferencePass yields the stream expected for
// the same ink. BeginJob and Sources() both come before the first BeginPass, while a lone
// BuildRecord call needs just a model and sources. Model and builder are globals, so each test
// holds a ModelGuard that puts both back when its scope ends.
struct ModelGuard {
    explicit ModelGuard(const CModelProfile& m) { SelectModel(m); }
    ~ModelGuard()
    {
        SelectModel(kR920A);
        theColumnBuilder = CColumnBuilder();
    }
};

using Record = std::vector<uint8_t>;

// Four one-bit planes, one per colour, each with 126 rows per head. The most significant bit is
// the leftmost column: x = 13 is byte 1, mask 0x80 >> 5 = 0x04.
struct Windows {
    std::vector<std::unique_ptr<CPlaneBuffer>> planes;
    Windows(int heads, int totalColumns)
    {
        for (int c = 0; c < 4; ++c) {
            planes.push_back(std::make_unique<CPlaneBuffer>(totalColumns));
            planes.back()->Allocate(heads * 126);
        }
    }
    bool Ink(int c, int r, int x) const { return (planes[c]->Row(r)[x / 8] >> (7 - x % 8)) & 1; }
    void Set(int c, int r, int x) { planes[c]->Row(r)[x / 8] |= uint8_t(0x80 >> (x % 8)); }
    // The builder gets raw pointers, so this object must outlive every build that reads them.
    void Sources() const
    {
        theColumnBuilder.SetColumnSources(planes[0].get(), planes[1].get(), planes[2].get(), planes[3].get());
    }
};

// Reference: record byte n of column x. Block n / 128 holds the last head
// first; within a block byte 0 and 127 are 0 and byte i is head row 126 - i.
Record ReferenceRecord(const Windows& w, int heads, int x)
{
    const CModelProfile& model = ActiveModel();
    Record rec(model.recordBytes, 0);
    for (int n = 0; n < model.recordBytes; ++n) {
        // With three heads at most, byte 382 lies in block 2, which is head 0, and within = 126
        // gives row 0. Blocks of heads that are not fitted stay zero.
        const int head = model.maxHeadsPerColour - 1 - n / 128, within = n % 128;
        if (within == 0 || within == 127 || head >= heads)
            continue;
        const int r = head * 126 + (126 - within);
        // Colours 0 to 3 take bits 7 to 4; the low four bits stay clear.
        rec[n] =
            uint8_t(w.Ink(0, r, x) << 7 | w.Ink(1, r, x) << 6 | w.Ink(2, r, x) << 5 | w.Ink(3, r, x) << 4);
    }
    return rec;
}

// Reference: the records of one pass in stream order.
std::vector<Record> ReferencePass(const Windows& w, int heads, int total, int xi, int phase, bool forward,
                                  bool oneRecordPerColumn)
{
    std::vector<Record> stream;
    const Record blank(ActiveModel().recordBytes, 0);
    if (oneRecordPerColumn) {
        // Every column yields a record here, and those of another phase are blank, so the stream
        // has total records whatever xi is.
        for (int p = 0; p < total; ++p) {
            const int x = forward ? p : total - 1 - p;
            stream.push_back(x % xi == phase ? ReferenceRecord(w, heads, x) : blank);
        }
    } else {
        // Here only the columns of this phase are sent. With total 40, xi 2 and phase 1, a
        // backward pass starts at 1 + 2 * 19 = 39 and ends at 1.
        for (int k = 0; k < total / xi; ++k)
            stream.push_back(ReferenceRecord(w, heads, phase + xi * (forward ? k : total / xi - 1 - k)));
    }
    return stream;
}

// Runs BuildColumns as the print task does, slot after slot, and returns the
// records of every slot reached.
struct SlotRunner {
    std::vector<std::vector<uint8_t>> blocks;
    CPrintBlock slot;
    void NewSlot()
    {
        const CModelProfile& model = ActiveModel();
        // Growing the outer vector moves the inner ones without moving their heap data, so
        // pointers into earlier blocks stay valid.
        blocks.emplace_back(size_t(model.recordsPerBlock) * model.recordBytes, 0);
        slot.m_pData = blocks.back().data();
        slot.m_nRecordsFilled = 0;
    }
    void Build()
    {
        slot.BuildColumns();
        // A full block is replaced at once, so the next call always finds room; the last block may
        // therefore be empty.
        if (slot.m_nRecordsFilled == ActiveModel().recordsPerBlock)
            NewSlot();
    }
    std::vector<Record> Records() const
    {
        const CModelProfile& model = ActiveModel();
        std::vector<Record> out;
        for (size_t b = 0; b < blocks.size(); ++b) {
            // Only the last block can be partly filled; the earlier ones were left because they
            // were full.
            const int filled = b + 1 == blocks.size() ? slot.m_nRecordsFilled : model.recordsPerBlock;
            for (int n = 0; n < filled; ++n) {
                const uint8_t* r = blocks[b].data() + size_t(n) * model.recordBytes;
                out.emplace_back(r, r + model.recordBytes);
            }
        }
        return out;
    }
};

TEST(ColumnTest, StreamMatchesTheReferenceOverRandomPasses)
{
    // A fixed seed makes a failing trial repeatable.
    std::mt19937 rng(1218);
    int straddles = 0;
    for (int trial = 0; trial < 40; ++trial) {
        const CModelProfile& model = trial % 4 == 3 ? kQXR580 : kR920A;
        ModelGuard guard(model);
        const int heads = model.slantedHeads ? 1 : 1 + int(rng() % 3);
        const int xi = 1 + int(rng() % 2);
        const bool one = xi == 1 || rng() % 3 != 0; // mode 6 otherwise
        // A multiple of xi, so total / xi is exact and each phase has the same number of columns.
        const int total = xi * (20 + int(rng() % 900));
        CColumnBuilder& b = theColumnBuilder;
        b = CColumnBuilder();
        b.BeginJob(xi, total, one);

        SlotRunner runner;
        runner.NewSlot();
        std::vector<Record> expected;
        // Random ink per pass: the windows are cut afresh for every pass.
        Windows w(heads, total);
        w.Sources();
        const int passes = 2 + int(rng() % 4);
        for (int p = 0; p < passes; ++p) {
            // Combining two random values with AND leaves about a quarter of the bits set.
            for (int c = 0; c < 4; ++c)
                for (int r = 0; r < heads * 126; ++r)
                    for (int i = 0; i < w.planes[c]->m_nStride; ++i)
                        w.planes[c]->Row(r)[i] = uint8_t(rng() & rng());
            const int phase = int(rng() % xi);
            const bool forward = rng() % 2 == 0;
            // Taken while the planes hold this pass's ink, because the next pass overwrites them.
            // A record carried over the end of a pass must therefore already hold its own bytes.
            std::vector<Record> pass = ReferencePass(w, heads, total, xi, phase, forward, one);
            b.BeginPass(phase, forward);
            while (!b.PassFinished()) {
                const bool carryBefore = b.CarriesRecord();
                runner.Build();
                // Counts the calls that begin carrying a record; a carry that was already there is
                // not counted again.
                straddles += !carryBefore && b.CarriesRecord();
            }
            expected.insert(expected.end(), pass.begin(), pass.end());
        }
        // A record still carried reaches its slot with the next call.
        if (b.CarriesRecord())
            runner.Build();
        std::vector<Record> got = runner.Records();
        // The sizes must agree before the loop below may index both lists.
        ASSERT_EQ(got.size(), expected.size()) << "trial " << trial;
        for (size_t n = 0; n < got.size(); ++n) {
            ASSERT_EQ(got[n], expected[n]) << "trial " << trial << " record " << n << " xi " << xi
                                           << " heads " << heads << " one " << one;
            for (int i = 0; i < model.recordBytes; ++i) {
                ASSERT_EQ(got[n][i] & 0x0F, 0);
                if (i % 128 == 0 || i % 128 == 127) {
                    ASSERT_EQ(got[n][i], 0) << i;
                }
            }
        }
    }
    // Proves that the random lengths really did exercise the carry, so the comparison above covers
    // it.
    EXPECT_GT(straddles, 3);
}

TEST(ColumnTest, SingleDots)
{
    struct Dot {
        const CModelProfile* model;
        int heads;
        int colours; // bit c: colour c has ink
        int row;
        int byte;
        uint8_t value;
    };
    // Traced for row 251 with two heads: head 1, offset 125, so byte 128 + 126 - 125 = 129. Colour
    // bit 4 is colour 2, giving 0x20.
    const Dot dots[] = {
        {&kR920A, 3, 1, 0, 382, 0x80},  {&kR920A, 1, 1, 0, 382, 0x80},    {&kQXR580, 1, 1, 0, 126, 0x80},
        {&kR920A, 3, 8, 377, 1, 0x10},  {&kR920A, 3, 15, 126, 254, 0xF0}, {&kR920A, 2, 4, 251, 129, 0x20},
        {&kQXR580, 1, 2, 125, 1, 0x40},
    };
    for (const Dot& d : dots) {
        ModelGuard guard(*d.model);
        Windows w(d.heads, 64);
        for (int c = 0; c < 4; ++c)
            if (d.colours & (1 << c))
                w.Set(c, d.row, 13);
        w.Sources();
        // Starts from a nonzero fill, so a byte that BuildRecord leaves unwritten shows up as a
        // mismatch.
        Record rec(d.model->recordBytes, 0xEE);
        theColumnBuilder.BuildRecord(13, rec.data());
        Record expected(d.model->recordBytes, 0);
        expected[d.byte] = d.value;
        EXPECT_EQ(rec, expected) << d.model->libraryName << " row " << d.row;
        // Column 12 shares plane byte 1 with column 13, so a wrong bit choice would leak the dot
        // into this record.
        Record neighbour(d.model->recordBytes, 0xEE);
        theColumnBuilder.BuildRecord(12, neighbour.data());
        EXPECT_EQ(neighbour, Record(d.model->recordBytes, 0));
    }
}

TEST(ColumnTest, InterleavedPassesLeaveTheOtherPhaseZero)
{
    ModelGuard guard(kR920A);
    const int total = 40;
    Windows w(1, total);
    for (int x = 0; x < total; ++x)
        w.Set(0, 0, x); // every column inked
    w.Sources();
    CColumnBuilder& b = theColumnBuilder;
    b.BeginJob(2, total, true);
    for (bool forward : {true, false})
        for (int phase : {0, 1}) {
            SlotRunner runner;
            runner.NewSlot();
            b.BeginPass(phase, forward);
            runner.Build();
            // One call is enough for all 40 records, so the whole pass lies in this runner's first
            // block.
            EXPECT_TRUE(b.PassFinished());
            std::vector<Record> got = runner.Records();
            ASSERT_EQ(got.size(), size_t(total));
            for (int p = 0; p < total; ++p) {
                const int column = forward ? p : total - 1 - p;
                // Row 0 of head 0 lands in byte 382. Going backward with phase 1, record 0 is
                // column 39 and has ink, while record 1 is column 38 and is blank.
                EXPECT_EQ(got[p][382], column % 2 == phase ? 0x80 : 0) << forward << phase << p;
            }
        }
}

} // namespace
} // namespace corvale
