// The driver's pass tables and head geometry against the reference written
// out by hand: every table of both builds, the documented geometry examples,
// and the geometry of many random head settings against the plain model.
#include "driver/DriverSettings.h"
#include "driver/PassTables.h"
#include "driver/PrintGeometry.h"
#include "driver/models/ModelProfile.h"
#include "reference_tables.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace corvale {
namespace {

namespace ref = testing::reference;

// Runs the driver's tables and geometry side by side with the reference and compares the results
// field by field. The driver works on a selected model that is shared by the whole process, so
// each test holds a guard that selects one before any settings or tables are built, and that
// selects kR920A again on every way out, a failed assertion included. The random test writes each
// drawn number into both the driver's settings and the reference's, so a difference can come only
// from the calculation.
struct ModelGuard {
    explicit ModelGuard(const CModelProfile& m) { SelectModel(m); }
    // This goes back to kR920A, not to the model selected before, so guards must not be nested.
    ~ModelGuard() { SelectModel(kR920A); }
};

TEST(ReferenceCheck, EveryPassTableOfBothBuilds)
{
    for (const CModelProfile* model : {&kR920A, &kQXR580}) {
        ModelGuard guard(*model);
        for (int heads = 1; heads <= model->maxHeadsPerColour; ++heads)
            for (int mode = 0; mode < 7; ++mode) {
                SCOPED_TRACE(::testing::Message() << model->libraryName << " heads " << heads << " mode " << mode);
                const ref::PassRow& row = ref::Table(model->slantedHeads, heads, mode);
                CPassTable t;
                // No reference lead-in is negative, so -1 left in place shows that SetPassTable
                // did not set it.
                int leadIn = -1;
                t.SetPassTable(heads, mode, &leadIn);
                EXPECT_EQ(leadIn, row.leadIn);
                // This must stop the test on a mismatch, because the pass count is the length of
                // the copies below.
                ASSERT_EQ(t.m_nPasses, int(row.feeds.size()));
                EXPECT_EQ(std::vector<int>(t.m_nFeed.begin(), t.m_nFeed.begin() + t.m_nPasses), row.feeds);
                int total = 0;
                for (int f : row.feeds)
                    total += f;
                // For one head per colour in mode 4 the sum is 4 * 64 + 2 * 61 = 378.
                EXPECT_EQ(t.m_nFeedTotal, total);
                if (!row.phases.empty()) {
                    EXPECT_EQ(std::vector<int>(t.m_nPhase.begin(), t.m_nPhase.begin() + t.m_nPasses), row.phases);
                }
                // Where the documentation leaves the phases open, they must still be 0 or 1.
                for (int k = 0; k < t.m_nPasses; ++k)
                    EXPECT_TRUE(t.m_nPhase[k] == 0 || t.m_nPhase[k] == 1);
            }
    }
}

TEST(ReferenceCheck, DocumentedGeometryExamples)
{
    ModelGuard guard(kR920A);
    for (const ref::GeometryExample& e : ref::kTwelveHeadExamples) {
        SCOPED_TRACE(e.mode);
        CDriverSettings s;
        // The setting is one less than the heads per colour, so 2 means three heads.
        s.m_nHeadCounts = 2;
        s.m_nPrintMODE = e.mode;
        CPrintGeometry g;
        g.ComputeGeometry(s);
        EXPECT_EQ(g.m_nX, e.x);
        EXPECT_EQ(g.m_nMaxX, e.maxX);
        EXPECT_EQ(g.m_nXi, ref::kXi[e.mode]);
        EXPECT_EQ(g.m_nYi, ref::kYi[e.mode]);
        // The plain model agrees with the documentation too.
        ref::Settings r;
        r.mode = e.mode;
        // The other reference settings keep their defaults: three heads per colour, one direction,
        // no compensation.
        r.headX = s.m_nSysHeadX;
        const ref::Geometry m = ref::Compute(r);
        // A second head at 255 lands on 255 / 2 = 127 in mode 0, and on 2 * (255 / 2) = 254 in
        // mode 6, which keeps heads of a colour an even distance apart.
        EXPECT_EQ(m.x, e.x);
        EXPECT_EQ(m.maxX, e.maxX);
    }
}

TEST(ReferenceCheck, GeometryOfRandomHeadSettingsAgreesWithThePlainModel)
{
    std::mt19937 rng(1234);
    // Both ends are included, and hi must not be below lo.
    auto pick = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    for (int trial = 0; trial < 3000; ++trial) {
        const bool four = trial % 2 == 1;
        ModelGuard guard(four ? kQXR580 : kR920A);
        CDriverSettings s;
        ref::Settings r;
        r.fourHead = four;
        r.mode = s.m_nPrintMODE = pick(0, 6);
        r.bidirectional = (s.m_nBIDIRECTION = pick(0, 1)) != 0;
        // The inner comparison is drawn once and stored in both records; it is true for about one
        // draw in five.
        r.ignoreX = (s.m_nINGOREPTX = pick(0, 4) == 0) != 0;
        r.ignoreY = (s.m_nINGOREPTY = pick(0, 4) == 0) != 0;
        s.m_nHeadCounts = four ? 0 : pick(0, 2);
        r.headsPerColour = s.m_nHeadCounts + 1;
        for (int i = 0; i < 12; ++i) {
            r.headX[i] = s.m_nSysHeadX[i] = pick(-300, 3000);
            r.biComp[i] = s.m_nSysBiComp[i] = pick(-40, 40);
        }
        for (int c = 0; c < 4; ++c) {
            r.groupY[c] = s.m_nSysGroupY[c] = pick(-50, 300);
            r.nozzleX[c] = s.m_nSysNozzleX[c] = pick(-100, 1200);
            r.nozzleY[c] = s.m_nSysNozzleY[c] = c == 0 ? 0 : pick(-50, 200);
        }
        SCOPED_TRACE(::testing::Message() << "trial " << trial);
        CPrintGeometry g;
        g.ComputeGeometry(s);
        const ref::Geometry m = ref::Compute(r);
        ASSERT_EQ(g.m_nMaxX, m.maxX);
        ASSERT_EQ(g.m_nMaxY, m.maxY);
        ASSERT_EQ(g.m_nYOffset, m.yOffset);
        // The shift is rounded up to a multiple of the column interleave: a lowest offset of -3
        // with an interleave of 2 gives 4.
        ASSERT_EQ(g.m_nShift, m.shift);
        ASSERT_EQ(g.m_nYi, m.rowStep);
        // Only fitted heads are compared. The twelve entries hold three per colour, so two heads
        // per colour leave out entries 2, 5, 8 and 11; the four-head model uses the first four.
        for (int i = 0; i < 12; ++i)
            if (four ? i < 4 : i % 3 < r.headsPerColour) {
                ASSERT_EQ(g.m_nX[i], m.x[i]) << i;
                ASSERT_EQ(g.m_nBiComp[i], m.biComp[i]) << i;
            }
        if (four) {
            ASSERT_EQ(g.m_nSlantTable, m.slant);
        }
        // Every window row of both directions starts inside the pass.
        for (int c = 0; c < 4; ++c)
            for (int j = 0; j < g.m_nWindowRows; ++j) {
                ASSERT_GE(g.WindowOffset(c, j, true), 0);
                ASSERT_GE(g.WindowOffset(c, j, false), 0);
            }
    }
}

} // namespace
} // namespace corvale
