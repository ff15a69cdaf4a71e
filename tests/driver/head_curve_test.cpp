// Head curves: stable insertion in ascending temperature, the straight-line
// evaluation with flat ends, and the validity threshold of each build.
#include "driver/HeadCurve.h"
#include "driver/models/ModelProfile.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvale {
namespace {

std::vector<std::pair<double, double>> Points(const CHeadCurve& c)
{
    std::vector<std::pair<double, double>> p;
    double t = 0;
    double v = 0;
    // The refusal of the first index past the end stops the loop, so an empty curve gives an empty
    // list.
    for (int i = 0; c.GetPoint(i, &t, &v); ++i)
        p.emplace_back(t, v);
    return p;
}

TEST(HeadCurve, EvaluatesTheLineBetweenPointsAndStaysFlatBeyondTheEnds)
{
    CHeadCurve c;
    ASSERT_TRUE(c.Insert(10, 20));
    ASSERT_TRUE(c.Insert(30, 40));
    // Between the points the line rises 1 per degree, so 12.5 gives 22.5. The huge temperatures
    // must return the end values, not an extrapolated line.
    const struct {
        double t, v;
    } cases[] = {{5, 20}, {10, 20}, {20, 30}, {30, 40}, {35, 40}, {12.5, 22.5}, {-1e300, 20}, {1e300, 40}};
    for (const auto& k : cases)
        EXPECT_DOUBLE_EQ(c.Evaluate(k.t), k.v) << k.t;
}

TEST(HeadCurve, InsertionKeepsTemperaturesAscendingAndEqualOnesInArrivalOrder)
{
    CHeadCurve c;
    c.Insert(30, 3);
    c.Insert(10, 1);
    c.Insert(20, 2);
    EXPECT_EQ(Points(c), (std::vector<std::pair<double, double>>{{10, 1}, {20, 2}, {30, 3}}));

    // Equal temperatures form a step. At 20 the first arrival counts, so 17.5 lies halfway between
    // 0 and 1; beyond the step the last arrival, 3, holds.
    CHeadCurve same;
    same.Insert(20, 1);
    same.Insert(20, 2);
    same.Insert(15, 0);
    same.Insert(20, 3);
    EXPECT_EQ(Points(same), (std::vector<std::pair<double, double>>{{15, 0}, {20, 1}, {20, 2}, {20, 3}}));
    EXPECT_DOUBLE_EQ(same.Evaluate(20), 1);
    EXPECT_DOUBLE_EQ(same.Evaluate(17.5), 0.5);
    EXPECT_DOUBLE_EQ(same.Evaluate(21), 3);
}

TEST(HeadCurve, HoldsAtMost64PointsAndGetPointChecksItsIndex)
{
    CHeadCurve c;
    // Points arrive from warm to cold, so each goes in front of the others and the last, (1, 63),
    // ends up at index 0.
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(c.Insert(64 - i, i));
    EXPECT_FALSE(c.Insert(0, 99));
    EXPECT_EQ(c.Count(), 64);
    double t = -1;
    double v = -1;
    EXPECT_TRUE(c.GetPoint(0, &t, &v));
    EXPECT_EQ(t, 1);
    EXPECT_EQ(v, 63);
    EXPECT_FALSE(c.GetPoint(64, &t, &v));
    EXPECT_FALSE(c.GetPoint(-1, &t, &v));
    // A refused index leaves the outputs as the last successful call set them.
    EXPECT_EQ(t, 1);
}

TEST(HeadCurve, ValidityFollowsTheBuild)
{
    const struct {
        const CModelProfile* model;
        int points;
        bool valid;
    } cases[] = {{&kR920A, 1, false}, {&kR920A, 2, true}, {&kQXR580, 9, false}, {&kQXR580, 10, true}};
    for (const auto& k : cases) {
        // IsValid() judges by the model selected at the time of the call: two points suffice for
        // R920A, ten are needed for QXR580.
        SelectModel(*k.model);
        CHeadCurve c;
        EXPECT_FALSE(c.IsValid());
        for (int i = 0; i < k.points; ++i)
            c.Insert(i, i);
        EXPECT_EQ(c.IsValid(), k.valid) << k.model->libraryName << " " << k.points;
    }
    // The selection is shared by the whole process, so later tests get R920A back.
    SelectModel(kR920A);
}

} // namespace
} // namespace corvale
