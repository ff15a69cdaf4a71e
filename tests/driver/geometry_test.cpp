// Print geometry of both builds against worked examples.
#include "driver/DriverSettings.h"
#include "driver/PrintGeometry.h"
#include "driver/models/ModelProfile.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace corvale {
namespace {

// Runs the geometry computation for a twelve-head and a four-head model and compares offsets,
// slant and column counts with numbers worked out by hand. A test first selects the model through
// a guard, then fills a settings object, calls ComputeGeometry and reads the result's fields. The
// selected model is process-wide state, so the guard's destructor selects kR920A again even when
// an ASSERT leaves the test early; it does not bring back whatever was selected before. Further
// tests check that absent heads have no influence, that the columns reach every window offset and
// that bad input throws an int code.
struct ModelGuard {
    explicit ModelGuard(const CModelProfile& m) { SelectModel(m); }
    ~ModelGuard() { SelectModel(kR920A); }
};

// Head i belongs to colour i / 3 and is present when i % 3 <= headCounts, so headCounts 0, 1 and 2
// need 4, 8 and 12 entries in expectedX. An empty vector leaves that settings array at its
// defaults.
struct TwelveHeadCase {
    const char* name;
    int mode;
    int headCounts;
    int bidirection;
    int ignoreX;
    int ignoreY;
    std::vector<int> biComp; // first heads only; the rest 0
    std::vector<int> groupY;
    std::vector<int> expectedX; // present heads only, in head order
    int expectedMaxX;
    int expectedMaxY;
};

TEST(GeometryTest, TwelveHeadWorkedExamples)
{
    ModelGuard guard(kR920A);
    // In mode 2 a head's distance from the first head of its colour comes out even: 127 and 255
    // become 126 and 254, while the 128 and 256 of the second colour stay. Mode 6 works on
    // unhalved positions, so the last head lies at 2806 instead of 1403.
    const TwelveHeadCase cases[] = {
        {"mode 0",
         0,
         2,
         0,
         0,
         0,
         {},
         {},
         {0, 127, 255, 382, 510, 638, 765, 893, 1020, 1148, 1275, 1403},
         1403,
         0},
        {"mode 2 evens the distances",
         2,
         2,
         0,
         0,
         0,
         {},
         {},
         {0, 126, 254, 382, 510, 638, 765, 893, 1019, 1148, 1274, 1402},
         1402,
         0},
        {"mode 6 unhalved",
         6,
         2,
         0,
         0,
         0,
         {},
         {},
         {0, 254, 510, 765, 1019, 1275, 1531, 1785, 2041, 2296, 2550, 2806},
         2806,
         0},
        // Compensation ignored while unidirectional.
        {"compensation off",
         0,
         2,
         0,
         0,
         0,
         {-40, 9},
         {},
         {0, 127, 255, 382, 510, 638, 765, 893, 1020, 1148, 1275, 1403},
         1403,
         0},
        // bicomp C1 = -20: minX = -20, every X grows by 10.
        {"negative compensation",
         0,
         2,
         1,
         0,
         0,
         {-40},
         {},
         {10, 137, 265, 392, 520, 648, 775, 903, 1030, 1158, 1285, 1413},
         1413,
         0},
        // bicomp = ((7 / 2) / 2) * 2 = 2 for C2 in mode 2; max X grows through K3 + its 0.
        {"compensation rounded to xi",
         2,
         2,
         1,
         0,
         0,
         {0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50},
         {},
         {0, 126, 254, 382, 510, 638, 765, 893, 1019, 1148, 1274, 1402},
         1402 + 24,
         0},
        {"one head per colour", 0, 0, 0, 0, 0, {}, {}, {0, 382, 765, 1148}, 1148, 0},
        {"two heads, mode 4", 4, 1, 0, 0, 0, {}, {}, {0, 126, 382, 510, 765, 893, 1148, 1274}, 1274, 0},
        // Y offset = ((G - minY) * yi) / 2 with minY -4, yi 3.
        {"group offsets",
         3,
         2,
         0,
         0,
         0,
         {},
         {0, 10, -4, 7},
         {0, 127, 255, 382, 510, 638, 765, 893, 1020, 1148, 1275, 1403},
         1403,
         21},
        {"INGOREPTY",
         3,
         2,
         0,
         0,
         1,
         {},
         {0, 10, -4, 7},
         {0, 127, 255, 382, 510, 638, 765, 893, 1020, 1148, 1275, 1403},
         1403,
         0},
        {"INGOREPTX", 0, 2, 1, 1, 0, {-40, 30}, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
    };
    for (const TwelveHeadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDriverSettings s;
        s.m_nPrintMODE = c.mode;
        s.m_nHeadCounts = c.headCounts;
        s.m_nBIDIRECTION = c.bidirection;
        s.m_nINGOREPTX = c.ignoreX;
        s.m_nINGOREPTY = c.ignoreY;
        for (size_t i = 0; i < c.biComp.size(); ++i)
            s.m_nSysBiComp[i] = c.biComp[i];
        for (size_t i = 0; i < c.groupY.size(); ++i)
            s.m_nSysGroupY[i] = c.groupY[i];
        CPrintGeometry g;
        g.ComputeGeometry(s);
        std::vector<int> x;
        // Absent heads are dropped before comparing, so a case says nothing about the X left in
        // their slots.
        for (int i = 0; i < 12; ++i)
            if (i % 3 <= c.headCounts)
                x.push_back(g.m_nX[i]);
        EXPECT_EQ(x, c.expectedX);
        EXPECT_EQ(g.m_nMaxX, c.expectedMaxX);
        // The highest group decides: for offsets 0, 10, -4, 7 it is ((10 + 4) * 3) / 2 = 21.
        EXPECT_EQ(g.m_nMaxY, c.expectedMaxY);
        // Each head of a colour adds 126 rows to the window: 126, 252 or 378.
        EXPECT_EQ(g.m_nWindowRows, (c.headCounts + 1) * 126);
    }
}

// Computes the geometry twice, the second time with extreme values in the absent heads, and
// expects the present heads to come out the same.
TEST(GeometryTest, TwelveHeadAbsentHeadsChangeNothing)
{
    ModelGuard guard(kR920A);
    CDriverSettings s;
    s.m_nHeadCounts = 0;
    // Compensation counts only in bidirectional mode, so without this the altered m_nSysBiComp
    // values would be ignored anyway and prove nothing.
    s.m_nBIDIRECTION = 1;
    CPrintGeometry plain;
    plain.ComputeGeometry(s);
    for (int i = 0; i < 12; ++i)
        if (i % 3 != 0) {
            // Even indexes get a value of the size that is refused with code 13 when a present
            // head has it, odd ones a large negative value. A range check or a minimum taken over
            // all twelve heads would therefore show up here.
            s.m_nSysHeadX[i] = i % 2 ? -1000000 : 2000000000;
            s.m_nSysBiComp[i] = -50000;
        }
    CPrintGeometry odd;
    odd.ComputeGeometry(s);
    EXPECT_EQ(odd.m_nMaxX, plain.m_nMaxX);
    for (int i = 0; i < 12; i += 3) {
        EXPECT_EQ(odd.m_nX[i], plain.m_nX[i]);
        EXPECT_EQ(odd.m_nBiComp[i], plain.m_nBiComp[i]);
    }
}

// Here the slant is half of nozzleX[0], 82 / 2 = 41, or the whole 82 in mode 6. It is added to the
// largest X to give expectedMaxX, as in 456 + 41 = 497.
struct FourHeadCase {
    const char* name;
    int mode;
    int bidirection;
    int ignoreX;
    int ignoreY;
    std::vector<int> nozzleX; // empty: defaults 82, 332, 663, 995
    std::vector<int> nozzleY; // M, Y, K heights
    std::vector<int> biComp;
    std::vector<int> expectedX;
    std::vector<int> expectedY;
    int expectedSlant;
    int expectedMaxX;
    int expectedMaxY;
};

TEST(GeometryTest, FourHeadWorkedExamples)
{
    ModelGuard guard(kQXR580);
    // A negative compensation moves the heads by its full halved amount here, -20 / 2 giving 10,
    // whereas the twelve-head cases move by half of that again. Changing one model's rule must not
    // carry over to the other.
    const FourHeadCase cases[] = {
        // Halved 41, 166, 331, 497, less minX 41; max X = 456 + s.
        {"mode 0", 0, 0, 0, 0, {}, {}, {}, {0, 125, 290, 456}, {0, 0, 0, 0}, 41, 497, 0},
        {"mode 2", 2, 0, 0, 0, {}, {}, {}, {0, 125, 290, 456}, {0, 0, 0, 0}, 41, 497, 0},
        {"mode 6 unhalved, double slant",
         6,
         0,
         0,
         0,
         {},
         {},
         {},
         {0, 250, 581, 913},
         {0, 0, 0, 0},
         82,
         995,
         0},
        // Heights 0, 4, -3, 1 after halving, less minY -3.
        {"head heights", 0, 0, 0, 0, {}, {8, -6, 3}, {}, {0, 125, 290, 456}, {3, 7, 0, 4}, 41, 497, 7},
        {"INGOREPTY", 0, 0, 0, 1, {}, {8, -6, 3}, {}, {0, 125, 290, 456}, {0, 0, 0, 0}, 41, 497, 0},
        // bicomp 3, -2, 5, 0 survives; the slant goes.
        {"INGOREPTX keeps compensation",
         0,
         1,
         1,
         0,
         {},
         {},
         {6, -4, 10, 0},
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         0,
         5,
         0},
        {"INGOREPTX negative compensation",
         0,
         1,
         1,
         0,
         {},
         {},
         {-6, -4, 0, 0},
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         0,
         0,
         0},
        // bicomp C = -10: minX = 31; X = 10, 135, 300, 466; max X 466 + 41.
        {"negative compensation", 0, 1, 0, 0, {}, {}, {-20}, {10, 135, 300, 466}, {0, 0, 0, 0}, 41, 507, 0},
        {"nozzle 1X 90",
         0,
         0,
         0,
         0,
         {90, 332, 663, 995},
         {},
         {},
         {0, 121, 286, 452},
         {0, 0, 0, 0},
         45,
         497,
         0},
    };
    for (const FourHeadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDriverSettings s;
        s.m_nPrintMODE = c.mode;
        s.m_nBIDIRECTION = c.bidirection;
        s.m_nINGOREPTX = c.ignoreX;
        s.m_nINGOREPTY = c.ignoreY;
        for (size_t i = 0; i < c.nozzleX.size(); ++i)
            s.m_nSysNozzleX[i] = c.nozzleX[i];
        // Shifted by one because the case lists no height for head 0, which stays at its default
        // and acts as height 0 in the worked numbers.
        for (size_t i = 0; i < c.nozzleY.size(); ++i)
            s.m_nSysNozzleY[i + 1] = c.nozzleY[i];
        for (size_t i = 0; i < c.biComp.size(); ++i)
            s.m_nSysBiComp[i] = c.biComp[i];
        CPrintGeometry g;
        g.ComputeGeometry(s);
        // m_nX has room for the twelve-head model, so only its first four entries are compared.
        EXPECT_EQ(std::vector<int>(g.m_nX.begin(), g.m_nX.begin() + 4), c.expectedX);
        EXPECT_EQ(std::vector<int>(g.m_nYOffset.begin(), g.m_nYOffset.end()), c.expectedY);
        EXPECT_EQ(g.m_nSlant, c.expectedSlant);
        EXPECT_EQ(g.m_nMaxX, c.expectedMaxX);
        EXPECT_EQ(g.m_nMaxY, c.expectedMaxY);
        EXPECT_EQ(g.m_nWindowRows, 126);
        EXPECT_EQ(g.m_nYi, c.mode == 6 ? 2 : 1);
    }
}

// Checks the slant of each row for four settings in turn. One geometry object is reused
// throughout, so a table left over from the previous call would be noticed.
TEST(GeometryTest, FourHeadSlantTable)
{
    ModelGuard guard(kQXR580);
    CDriverSettings s;
    CPrintGeometry g;
    g.ComputeGeometry(s);
    // Rows go in groups of three: rows 0 to 2 get 41, rows 3 to 5 get 40, and rows 123 to 125 end
    // at 0.
    for (int j = 0; j < 126; ++j)
        ASSERT_EQ(g.m_nSlantTable[j], 41 - j / 3) << j;
    s.m_nPrintMODE = 6;
    g.ComputeGeometry(s);
    for (int j = 0; j < 126; ++j)
        ASSERT_EQ(g.m_nSlantTable[j], 2 * (41 - j / 3)) << j;
    // s = 10: row group g gets round((41 - g) * 10 / 41).
    s.m_nPrintMODE = 0;
    // Halved, this gives the slant 10. Group 2 gets 390 / 41 = 9.51, rounded to 10, and group 3
    // gets 380 / 41 = 9.27, rounded to 9.
    s.m_nSysNozzleX[0] = 20;
    g.ComputeGeometry(s);
    const int expected[] = {10, 10, 10, 9, 9, 9, 9, 8, 8, 8, 8, 7, 7, 7, 7, 6, 6, 6, 6, 5, 5,
                            5,  5,  4,  4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0};
    for (int j = 0; j < 126; ++j)
        ASSERT_EQ(g.m_nSlantTable[j], expected[j / 3]) << j;
    s.m_nINGOREPTX = 1;
    g.ComputeGeometry(s);
    for (int j = 0; j < 126; ++j)
        ASSERT_EQ(g.m_nSlantTable[j], 0) << j;
}

// The column count must cover the furthest window offset in both directions, not just the largest
// X. In the third case a count from max X 1413 would be 1413 + 99 + 1 = 1513, ten short of the
// 1523 that the backward pass needs.
TEST(GeometryTest, ColumnsReachEveryWindowOffset)
{
    struct Case {
        const CModelProfile* model;
        int mode;
        std::vector<int> biComp;
        int ignoreX;
        int nozzle1X;
        int width;
        int expectedColumnsPerPhase; // what the widened count must be
    };
    const Case cases[] = {
        // Positive compensation: (max X + width - 1) / xi + 1, unchanged.
        {&kR920A, 0, {40}, 0, 82, 100, (1403 + 99) / 1 + 1},
        {&kR920A, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50}, 0, 82, 101, (1426 + 100) / 2 + 1},
        // Backward C1 row offset 1413 + 20 - 10 = 1423 exceeds max X 1413.
        {&kR920A, 0, {-40}, 0, 82, 100, 1423 + 99 + 1},
        {&kQXR580, 0, {6}, 0, 82, 100, (497 + 99) / 1 + 1},
        // Four-head, offsets ignored, C compensation -3: backward offset 0 + 3 beyond max X 0.
        {&kQXR580, 0, {-6}, 1, 82, 100, 3 + 99 + 1},
        // A negative slant: s = -41, forward offset of row 125 is max X - X + 0 beyond max X.
        {&kQXR580, 0, {}, 0, -82, 50, -1},
    };
    for (const Case& c : cases) {
        ModelGuard guard(*c.model);
        CDriverSettings s;
        s.m_nPrintMODE = c.mode;
        s.m_nBIDIRECTION = 1;
        s.m_nINGOREPTX = c.ignoreX;
        s.m_nSysNozzleX[0] = c.nozzle1X;
        for (size_t i = 0; i < c.biComp.size(); ++i)
            s.m_nSysBiComp[i] = c.biComp[i];
        CPrintGeometry g;
        g.ComputeGeometry(s);
        const int cpp = g.ColumnsPerPhase(c.width);
        // A negative expectation means that no exact count was worked out; the case then relies on
        // the reach check alone.
        if (c.expectedColumnsPerPhase >= 0) {
            EXPECT_EQ(cpp, c.expectedColumnsPerPhase) << c.model->libraryName << " mode " << c.mode;
        }
        int reach = 0;
        for (int colour = 0; colour < 4; ++colour)
            for (int j = 0; j < g.m_nWindowRows; ++j)
                for (bool forward : {true, false})
                    reach = std::max(reach, g.WindowOffset(colour, j, forward) + c.width);
        // A phase covers every m_nXi-th column, so the count is scaled back first. For width 101
        // in mode 2, 764 * 2 = 1528 covers 1426 + 101 = 1527.
        EXPECT_LE(reach, cpp * g.m_nXi);
    }
}

// Refusal is a thrown int, 13 for a head position out of range and 12 for an unknown print mode.
// Returning normally is a failure in both halves.
TEST(GeometryTest, OutrageousHeadValuesAreRefused)
{
    for (const CModelProfile* model : {&kR920A, &kQXR580}) {
        ModelGuard guard(*model);
        CDriverSettings s;
        // Both position arrays are spoiled so that one body serves both models, whichever array
        // the model reads. Head 3 is the first of its colour, hence present for any head count.
        s.m_nSysHeadX[3] = 2000000000;
        s.m_nSysNozzleX[3] = 2000000000;
        CPrintGeometry g;
        try {
            g.ComputeGeometry(s);
            ADD_FAILURE() << model->libraryName;
        } catch (int code) {
            EXPECT_EQ(code, 13);
        }
        // The positions go back to usable values first, so that code 12 can come only from the
        // mode.
        s.m_nSysHeadX[3] = 765;
        s.m_nSysNozzleX[3] = 995;
        s.m_nPrintMODE = 7;
        try {
            g.ComputeGeometry(s);
            ADD_FAILURE() << model->libraryName;
        } catch (int code) {
            EXPECT_EQ(code, 12);
        }
    }
}

} // namespace
} // namespace corvale
