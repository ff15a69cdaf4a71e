// Pass tables against a model of the paper feed: which nozzle row of which
// pass lands on each image pixel, counted for every mode of both builds.
#include "driver/DriverSettings.h"
#include "driver/PassTables.h"
#include "driver/PrintGeometry.h"
#include "driver/models/ModelProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace corvale {
namespace {

struct ModelGuard {
    explicit ModelGuard(const CModelProfile& m) { SelectModel(m); }
    ~ModelGuard() { SelectModel(kR920A); }
};

constexpr int kRowsChecked = 1000; // image rows followed by the model

struct Coverage {
    // Per image row and column class (x mod xi): how often a nozzle printed it,
    // and the last pass that did.
    std::vector<std::array<int, 2>> hits;
    std::vector<int> lastPass;
};

// The plane of a colour starts with `start` blank rows; pass p reads plane
// row j * step of window row j after the feeds of passes 0 .. p - 1 were
// dropped, and prints window column w when w mod xi is the pass's phase.
// Image column x lies in window column x + offset(j).
Coverage Simulate(const CPassTable& table, const CPrintGeometry& g, int colour, int start)
{
    Coverage cov;
    cov.hits.assign(kRowsChecked, {0, 0});
    cov.lastPass.assign(kRowsChecked, -1);
    long dropped = 0;
    for (int p = 0; dropped <= start + kRowsChecked; ++p) {
        const int phase = table.m_nPhase[p % table.m_nPasses];
        for (int j = 0; j < g.m_nWindowRows; ++j) {
            const long image = dropped + long(j) * g.m_nYi - start;
            if (image < 0 || image >= kRowsChecked)
                continue;
            const int offset = g.WindowOffset(colour, j, true);
            for (int x = 0; x < g.m_nXi; ++x)
                if ((x + offset) % g.m_nXi == phase) {
                    ++cov.hits[image][x];
                    cov.lastPass[image] = p;
                }
        }
        dropped += table.m_nFeed[p % table.m_nPasses];
    }
    return cov;
}

struct PrintSetup {
    const CModelProfile* model;
    int headCounts;
    bool ignoreOffsets;
    std::string Name() const
    {
        return std::string(model->libraryName) + " heads " + std::to_string(headCounts + 1) +
               (ignoreOffsets ? " offsets ignored" : " default geometry");
    }
};

int IntendedHits(const CModelProfile& model, const CPassTable& table, int mode, int xi)
{
    if (!model.slantedHeads || mode == 0 || mode == 6)
        return 1;
    return table.m_nPasses / xi;
}

void Prepare(const PrintSetup& setup, int mode, CDriverSettings& s, CPrintGeometry& g, CPassTable& t,
             int& leadIn)
{
    s.m_nPrintMODE = mode;
    s.m_nHeadCounts = setup.headCounts;
    s.m_nINGOREPTX = s.m_nINGOREPTY = setup.ignoreOffsets ? 1 : 0;
    g.ComputeGeometry(s);
    t.SetPassTable(s.HeadsPerColour(), mode, &leadIn);
}

TEST(PassTest, TablesMatchTheirFeedTotals)
{
    for (const CModelProfile* model : {&kR920A, &kQXR580}) {
        ModelGuard guard(*model);
        for (int heads = 1; heads <= model->maxHeadsPerColour; ++heads)
            for (int mode = 0; mode < 7; ++mode) {
                CPassTable t;
                int leadIn = -1;
                t.SetPassTable(heads, mode, &leadIn);
                int sum = 0;
                for (int k = 0; k < t.m_nPasses; ++k)
                    sum += t.m_nFeed[k];
                EXPECT_EQ(sum, t.m_nFeedTotal);
                const int yi[] = {1, 2, 2, 3, 3, 4, 2};
                // A cycle advances the paper by the nozzle rows times the row step.
                if (!model->slantedHeads)
                    EXPECT_EQ(t.m_nFeedTotal, heads * 126 * yi[mode]) << mode;
                else
                    EXPECT_EQ(t.m_nFeedTotal, mode == 6 ? 252 : 126) << mode;
                EXPECT_GE(leadIn, 0);
            }
    }
}

TEST(PassTest, EveryPixelIsPrintedAsOftenAsTheModeIntends)
{
    std::vector<PrintSetup> setups;
    for (int hc = 0; hc < 3; ++hc)
        for (bool ignore : {false, true})
            setups.push_back({&kR920A, hc, ignore});
    setups.push_back({&kQXR580, 0, false});
    setups.push_back({&kQXR580, 0, true});
    for (const PrintSetup& setup : setups) {
        ModelGuard guard(*setup.model);
        for (int mode = 0; mode < 7; ++mode) {
            // Below: the four-head mode 4 relies on the slant.
            if (setup.model == &kQXR580 && setup.ignoreOffsets && mode == 4)
                continue;
            CDriverSettings s;
            CPrintGeometry g;
            CPassTable t;
            int leadIn = 0;
            Prepare(setup, mode, s, g, t, leadIn);
            const int expected = IntendedHits(*setup.model, t, mode, g.m_nXi);
            for (int c = 0; c < 4; ++c) {
                Coverage cov = Simulate(t, g, c, g.m_nMaxY - g.m_nYOffset[c] + leadIn);
                int wrong = 0;
                for (int i = 0; i < kRowsChecked && wrong < 3; ++i)
                    for (int x = 0; x < g.m_nXi; ++x)
                        if (cov.hits[i][x] != expected) {
                            ++wrong;
                            ADD_FAILURE() << setup.Name() << " mode " << mode << " colour " << c << " row "
                                          << i << " column class " << x << ": " << cov.hits[i][x] << " hits, "
                                          << expected << " intended";
                        }
            }
        }
    }
}

// Without the slant every six consecutive passes print one image row at the
// same column class, so the four-head table's all-zero phases of mode 4 leave
// the odd columns out once the offsets are ignored, while 0, 0, 0, 1, 1, 1
// would miss half the columns with the default slant instead.
TEST(PassTest, FourHeadModeFourNeedsTheSlant)
{
    ModelGuard guard(kQXR580);
    CDriverSettings s;
    CPrintGeometry g;
    CPassTable t;
    int leadIn = 0;
    Prepare({&kQXR580, 0, true}, 4, s, g, t, leadIn);
    Coverage cov = Simulate(t, g, 0, g.m_nMaxY - g.m_nYOffset[0] + leadIn);
    EXPECT_EQ(cov.hits[500][0], 6);
    EXPECT_EQ(cov.hits[500][1], 0);
}

TEST(PassTest, CountPassesIsTheLeastThatCoversEveryRowOfAllButTinyImages)
{
    std::vector<PrintSetup> setups;
    for (int hc = 0; hc < 3; ++hc)
        setups.push_back({&kR920A, hc, false});
    setups.push_back({&kQXR580, 0, false});
    setups.push_back({&kQXR580, 0, true});
    for (const PrintSetup& setup : setups) {
        ModelGuard guard(*setup.model);
        for (int mode = 0; mode < 7; ++mode) {
            // Below: the four-head mode 4 relies on the slant.
            if (setup.model == &kQXR580 && setup.ignoreOffsets && mode == 4)
                continue;
            CDriverSettings s;
            CPrintGeometry g;
            CPassTable t;
            int leadIn = 0;
            Prepare(setup, mode, s, g, t, leadIn);
            for (int maxY : {0, 1, 7, 63, 126, 311}) {
                // The colour without a vertical offset starts lowest in its plane.
                Coverage cov = Simulate(t, g, 0, maxY + leadIn);
                int needed = t.m_nPasses;
                for (int height = 1; height <= 700; ++height) {
                    needed = std::max(needed, cov.lastPass[height - 1] + 1);
                    const int counted = t.CountPasses(height, maxY);
                    // The count goes to the printer as is: never short of a row;
                    // only an image of a few rows below a large vertical offset
                    // gets up to two blank passes more than it needs.
                    ASSERT_GE(counted, needed)
                        << setup.Name() << " mode " << mode << " max Y " << maxY << " height " << height;
                    if (height > 3) {
                        ASSERT_EQ(counted, needed)
                            << setup.Name() << " mode " << mode << " max Y " << maxY << " height " << height;
                    } else {
                        ASSERT_LE(counted, needed + 2);
                    }
                }
            }
        }
    }
}

TEST(PassTest, CountPassesOfModeZeroIsWholeFeeds)
{
    ModelGuard guard(kR920A);
    CPassTable t;
    int leadIn = 0;
    t.SetPassTable1(0, &leadIn);
    EXPECT_EQ(t.CountPasses(1, 0), 1);
    EXPECT_EQ(t.CountPasses(126, 0), 1);
    EXPECT_EQ(t.CountPasses(127, 0), 2);
    EXPECT_EQ(t.CountPasses(100, 27), 2);
    // Long designs count without walking every pass.
    EXPECT_EQ(t.CountPasses(2000000000, 0), 15873016);
    t.SetPassTable3(4, &leadIn);
    EXPECT_EQ(t.CountPasses(1, 0), 6);
}

TEST(PassTest, FeedValuesAndTheirLimits)
{
    ModelGuard guard(kR920A);
    CPassTable t;
    int leadIn = 0;
    t.SetPassTable3(0, &leadIn);
    const double base = FeedBase(0, 3);
    EXPECT_DOUBLE_EQ(base, 14800.0);
    EXPECT_EQ(t.FeedValue(0, 0, base), 14800);
    EXPECT_EQ(t.FeedValue(0, -25, base), 14775);
    t.SetPassTable3(1, &leadIn); // 379, 377 of 756
    EXPECT_EQ(t.FeedValue(0, 0, base), 7420);
    EXPECT_EQ(t.FeedValue(1, 0, base), 7380);
    EXPECT_DOUBLE_EQ(FeedBase(1, 2), 12402.0);
    EXPECT_DOUBLE_EQ(FeedBase(2, 1), 4101.0);
    {
        ModelGuard four(kQXR580);
        EXPECT_DOUBLE_EQ(FeedBase(0, 1), 2201.0);
    }

    struct Limit {
        int compensation;
        bool accepted;
    };
    t.SetPassTable1(0, &leadIn);
    const Limit limits[] = {{-14000, true},     {-14799, true},           {-14800, false},
                            {-100000, false},   {16777215 - 14800, true}, {16777216 - 14800, false},
                            {2147483647, false}};
    for (const Limit& l : limits) {
        try {
            const int value = t.FeedValue(0, l.compensation, 14800.0);
            EXPECT_TRUE(l.accepted) << l.compensation;
            EXPECT_EQ(value, 14800 + l.compensation);
        } catch (int code) {
            EXPECT_FALSE(l.accepted) << l.compensation;
            EXPECT_EQ(code, 13);
        }
    }
}

} // namespace
} // namespace corvale
