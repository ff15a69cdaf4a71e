// Curve files: the header rule (each keyword at or after the summed lengths
// of the ones before it, on a first line of any length), rows read as
// white-space-separated numbers up to the first that is not one, and the
// voltage file written so that it reads back into the same curves.
#include "driver/CurveFile.h"
#include "driver/models/ModelProfile.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace corvale {
namespace {

// Checks reading and writing of curve files through real files in a temporary folder. The fixture
// writes literal text, ReadCurveFile turns it into one curve per colour, and the tests look at the
// result code and at the points. For the way back, VoltageFileRows merges the four curves into
// rows and WriteVoltageFileRows stores them, after which the file is compared as text and read
// again. The selected model is shared state that decides how many points a file needs, so the
// fixture sets it before each test and restores it afterwards.
constexpr const char* kCrvHeader = "TEMPERATURE\tVOLTAGE-C\t VOLTAGE-M\tVOLTAGE-Y\tVOLTAGE-K";
constexpr const char* kInkHeader = "TEMPERATURE VISCOSITY-C VISCOSITY-M VISCOSITY-Y VISCOSITY-K";

// Gives each test its own folder and a known model, with helpers for raw file contents and for
// telling whether a failed read left a curve set alone.
class CurveFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be a writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/corvale-crv-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        SelectModel(kR920A);
    }
    void TearDown() override
    {
        // A test may have selected another model, and the selection outlives the fixture.
        SelectModel(kR920A);
        std::filesystem::remove_all(m_folder);
    }
    // Calls that use the default name overwrite the same file, so each read must come before the
    // next Write.
    std::filesystem::path Write(const std::string& text, const char* name = "c.crv")
    {
        const auto path = m_folder / name;
        // Binary mode keeps "\r\n" as given. The temporary stream closes at the end of the
        // statement, so the text is on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A set whose cyan curve holds one marker point.
    static CCurveSet Marked()
    {
        CCurveSet set;
        set[0].Insert(-5, -5);
        return set;
    }
    // Looks for the single cyan point at -5, a temperature that no file in these tests contains,
    // and for an empty magenta curve.
    static bool IsMarked(const CCurveSet& set)
    {
        double t = 0;
        return set[0].Count() == 1 && set[0].GetPoint(0, &t, nullptr) && t == -5 && set[1].Count() == 0;
    }

    std::filesystem::path m_folder;
};

TEST_F(CurveFileTest, HeaderKeywordsMustEachBeFoundFromTheSummedLengthsOfThoseBefore)
{
    const std::string rows = "\n10 1 2 3 4\n20 5 6 7 8\n";
    // The keyword lengths 11, 9, 9 and 9 give the earliest offsets 11, 20, 29 and 38, so a header
    // with no separators just fits. With VOLTAGE-C in front of TEMPERATURE it sits at 0, below 11,
    // and is refused.
    const struct {
        ECurveKind kind;
        std::string header;
        bool accepted;
    } cases[] = {
        {ECurveKind::Voltage, kCrvHeader, true},
        {ECurveKind::Voltage, "TEMPERATURE VOLTAGE-C VOLTAGE-M VOLTAGE-Y VOLTAGE-K", true},
        {ECurveKind::Voltage, "TEMPERATUREVOLTAGE-CVOLTAGE-MVOLTAGE-YVOLTAGE-K", true},
        {ECurveKind::Voltage, "  # TEMPERATURE, VOLTAGE-C; VOLTAGE-M | VOLTAGE-Y / VOLTAGE-K (volts)", true},
        {ECurveKind::Voltage, std::string(10000, 'x') + " TEMPERATURE VOLTAGE-C VOLTAGE-M VOLTAGE-Y VOLTAGE-K", true},
        {ECurveKind::Voltage, std::string(kCrvHeader) + "\r", true},
        {ECurveKind::Voltage, "VOLTAGE-C TEMPERATURE VOLTAGE-M VOLTAGE-Y VOLTAGE-K", false},
        {ECurveKind::Voltage, "TEMPERATURE VOLTAGE-K VOLTAGE-C VOLTAGE-M VOLTAGE-Y", false},
        {ECurveKind::Voltage, "TEMPERATURE VOLTAGE-C VOLTAGE-M VOLTAGE-Y", false},
        {ECurveKind::Voltage, "temperature voltage-c voltage-m voltage-y voltage-k", false},
        {ECurveKind::Voltage, kInkHeader, false},
        {ECurveKind::Voltage, "", false},
        {ECurveKind::Viscosity, kInkHeader, true},
        {ECurveKind::Viscosity, "TEMPERATURE\tVISCOSITY-C\tVISCOSITY-M\tVISCOSITY-Y\tVISCOSITY-K\r", true},
        {ECurveKind::Viscosity, "VISCOSITY-C TEMPERATURE VISCOSITY-M VISCOSITY-Y VISCOSITY-K", false},
        {ECurveKind::Viscosity, kCrvHeader, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.substr(0, 80));
        CCurveSet set = Marked();
        const auto result = ReadCurveFile(Write(c.header + rows), c.kind, set);
        EXPECT_EQ(result, c.accepted ? ECurveRead::Read : ECurveRead::NotRead);
        // The marker is in the cyan curve alone, so the black one has the file's two points after
        // a read and none after a refusal.
        EXPECT_EQ(set[3].Count(), c.accepted ? 2 : 0);
    }
    // One set goes through an empty file, an absent one and a folder; the single check at the end
    // covers all three, as any of them changing it would show.
    CCurveSet set = Marked();
    EXPECT_EQ(ReadCurveFile(Write(""), ECurveKind::Voltage, set), ECurveRead::NotRead);
    EXPECT_EQ(ReadCurveFile(m_folder / "absent.crv", ECurveKind::Voltage, set), ECurveRead::NotRead);
    EXPECT_EQ(ReadCurveFile(m_folder, ECurveKind::Voltage, set), ECurveRead::NotRead);
    EXPECT_TRUE(IsMarked(set));
}

TEST_F(CurveFileTest, RowsAreReadUpToTheFirstThatIsNotFiveNumbers)
{
    // Row i has black value 100 + i, so a cut after 64 rows ends at temperature 63 with value 163.
    std::string seventy;
    for (int i = 0; i < 70; ++i)
        seventy += std::to_string(i) + " 1 2 3 " + std::to_string(100 + i) + "\n";
    // Reading stops at the first bad row and keeps the rows before it. In the comment case the
    // valid row at 30 after the "#" line is not read either, which leaves two points.
    const struct {
        const char* name;
        std::string rows;
        int points;
        double lastT, lastK; // the last point of the black curve
    } cases[] = {
        {"plain", "10 1 2 3 4\n20 5 6 7 8\n", 2, 20, 8},
        {"crlf", "10 1 2 3 4\r\n20 5 6 7 8\r\n", 2, 20, 8},
        {"blanks and tabs", "\n\n  10\t1  2 3 4 \n\n\t20 5 6 7 8", 2, 20, 8},
        {"a row over two lines", "10 1 2\n 3 4\n20 5 6 7 8\n", 2, 20, 8},
        {"signs and exponents", "+10 -1 2.5e1 .5 4\n2e1 5 6 7 -8E-1\n", 2, 20, -0.8},
        {"rows sorted on reading", "30 0 0 0 9\n10 1 2 3 4\n20 5 6 7 8\n", 3, 30, 9},
        {"comment after two rows", "10 1 2 3 4\n20 5 6 7 8\n# more\n30 9 9 9 9\n", 2, 20, 8},
        {"partial last row", "10 1 2 3 4\n20 5 6 7 8\n30 9 10\n", 2, 20, 8},
        {"nan", "10 1 2 3 4\n20 5 6 7 8\n30 nan 1 1 1\n", 2, 20, 8},
        {"inf", "10 1 2 3 4\n20 5 6 7 8\n30 1 1 1 -inf\n", 2, 20, 8},
        {"out of range", "10 1 2 3 4\n20 5 6 7 8\n30 1e400 1 1 1\n", 2, 20, 8},
        {"number with trailing text", "10 1 2 3 4\n20 5 6 7 8\n30 1 1 1 1V\n", 2, 20, 8},
        {"decimal comma", "10 1 2 3 4\n20 5 6 7 8\n30 1,5 1 1 1\n", 2, 20, 8},
        {"hexadecimal", "10 1 2 3 4\n20 5 6 7 8\n30 0x1 1 1 1\n", 2, 20, 8},
        {"a very long word", "10 1 2 3 4\n20 5 6 7 8\n" + std::string(100000, '7') + " 1 1 1 1\n", 2, 20, 8},
        {"the first 64 of 70 rows", seventy, 64, 63, 163},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCurveSet set;
        ASSERT_EQ(ReadCurveFile(Write(std::string(kCrvHeader) + "\n" + c.rows), ECurveKind::Voltage, set),
                  ECurveRead::Read);
        // A row counts for all four colours or for none, so a partial row must not lengthen even
        // the first curves.
        for (const CHeadCurve& curve : set)
            EXPECT_EQ(curve.Count(), c.points);
        double t = 0;
        double v = 0;
        ASSERT_TRUE(set[3].GetPoint(c.points - 1, &t, &v));
        EXPECT_DOUBLE_EQ(t, c.lastT);
        EXPECT_DOUBLE_EQ(v, c.lastK);
    }
}

TEST_F(CurveFileTest, EachColourReadsItsOwnColumn)
{
    CCurveSet set;
    ASSERT_EQ(ReadCurveFile(Write(std::string(kInkHeader) + "\n10 1 3 5 7\n20 2 4 6 8\n", "v.ink"),
                            ECurveKind::Viscosity, set),
              ECurveRead::Read);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 2; ++i) {
            double t = 0;
            double v = 0;
            ASSERT_TRUE(set[c].GetPoint(i, &t, &v));
            EXPECT_EQ(t, 10 + 10 * i);
            // Every value in the file is different, so swapped columns show: for c = 2 and i = 1
            // this is 1 + 4 + 1 = 6, the third value of the second row.
            EXPECT_EQ(v, 1 + 2 * c + i);
        }
}

TEST_F(CurveFileTest, TooFewPointsInTheBuildKeepsTheCurves)
{
    auto rows = [](int n) {
        std::string text = std::string(kCrvHeader) + "\n";
        for (int i = 0; i < n; ++i)
            text += std::to_string(i) + " 1 1 1 1\n";
        return text;
    };
    // The smallest accepted count depends on the model: two points for kR920A and ten for kQXR580.
    // Each limit is tried from both sides.
    const struct {
        const CModelProfile* model;
        int rows;
        ECurveRead result;
    } cases[] = {
        {&kR920A, 0, ECurveRead::TooFewPoints}, {&kR920A, 1, ECurveRead::TooFewPoints},
        {&kR920A, 2, ECurveRead::Read},         {&kQXR580, 9, ECurveRead::TooFewPoints},
        {&kQXR580, 10, ECurveRead::Read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.model->libraryName << " " << c.rows);
        // Has to come before the read, which judges the count by the active model.
        SelectModel(*c.model);
        CCurveSet set = Marked();
        EXPECT_EQ(ReadCurveFile(Write(rows(c.rows)), ECurveKind::Voltage, set), c.result);
        // A file with too few points must leave the old curves in place instead of emptying them.
        EXPECT_EQ(IsMarked(set), c.result != ECurveRead::Read);
    }
}

TEST_F(CurveFileTest, WritesOneColumnPerColourInShortestNotationAndReadsBack)
{
    CCurveSet set;
    const double values[4][3] = {{1, 2, 27.5}, {3, 4, 1.0 / 3}, {5, 6, 1e-7}, {7, 8, 123456789}};
    // The third temperature gets an extra 0.25, making it 30.25, so that column is tested with a
    // fraction too.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i)
            set[c].Insert(10 * (i + 1) + 0.25 * (i == 2), values[c][i]);
    std::vector<CCurveRow> rows;
    ASSERT_TRUE(VoltageFileRows(set, rows));
    const auto path = m_folder / "out.crv";
    ASSERT_TRUE(WriteVoltageFileRows(path, rows));
    // Compared byte for byte, including the space before VOLTAGE-M. Values carry six significant
    // digits, so 123456789 becomes 1.23457e+08.
    EXPECT_EQ(Read(path), "TEMPERATURE\tVOLTAGE-C\t VOLTAGE-M\tVOLTAGE-Y\tVOLTAGE-K\n"
                          "10\t1\t3\t5\t7\n"
                          "20\t2\t4\t6\t8\n"
                          "30.25\t27.5\t0.333333\t1e-07\t1.23457e+08\n");
    CCurveSet back;
    ASSERT_EQ(ReadCurveFile(path, ECurveKind::Voltage, back), ECurveRead::Read);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i) {
            double t = 0;
            double v = 0;
            ASSERT_TRUE(back[c].GetPoint(i, &t, &v));
            // Six digits lose up to about 5e-6 of a value, hence a relative tolerance; a fixed one
            // would be meaningless across 1e-7 and 123456789.
            EXPECT_NEAR(v, values[c][i], std::abs(values[c][i]) * 1e-5);
        }

    // A shorter file replaces a longer one whole.
    set = CCurveSet();
    for (CHeadCurve& c : set) {
        c.Insert(0, 0);
        c.Insert(1, 1);
    }
    // The vector still holds the three earlier rows, so the exact two-row file below also shows
    // that they were replaced.
    ASSERT_TRUE(VoltageFileRows(set, rows));
    ASSERT_TRUE(WriteVoltageFileRows(path, rows));
    EXPECT_EQ(Read(path), std::string(kCrvHeader) + "\n0\t0\t0\t0\t0\n1\t1\t1\t1\t1\n");
    // Neither a missing parent folder nor a path that is itself a folder can be written, and the
    // folder must survive the attempt.
    EXPECT_FALSE(WriteVoltageFileRows(m_folder / "no" / "such" / "folder.crv", rows));
    EXPECT_FALSE(WriteVoltageFileRows(m_folder, rows));
    EXPECT_TRUE(std::filesystem::is_directory(m_folder));
}

TEST_F(CurveFileTest, CurvesOfDifferentTemperaturesAreWrittenAtEveryBreakpoint)
{
    // The curves share only some temperatures, so the rows need their union, 10, 20, 30 and 40,
    // with values interpolated where a colour has no point of its own.
    CCurveSet set;
    set[0].Insert(10, 1);
    set[0].Insert(30, 3);
    set[1].Insert(20, 5);
    set[1].Insert(40, 9);
    for (int c = 2; c < 4; ++c) {
        set[c].Insert(10, 7);
        set[c].Insert(20, 8);
    }
    std::vector<CCurveRow> rows;
    ASSERT_TRUE(VoltageFileRows(set, rows));
    // Worked by hand: cyan 1..3 over 10..30, magenta 5..9 over 20..40, flat beyond the ends.
    const std::vector<std::array<double, 5>> expected = {
        {10, 1, 5, 7, 7}, {20, 2, 5, 8, 8}, {30, 3, 7, 8, 8}, {40, 3, 9, 8, 8}};
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_DOUBLE_EQ(rows[i].temperature, expected[i][0]);
        for (int c = 0; c < 4; ++c)
            EXPECT_DOUBLE_EQ(rows[i].values[c], expected[i][c + 1]) << i << " " << c;
    }

    // More breakpoints than a curve can read back are refused.
    CCurveSet many;
    // Magenta lies half a degree off the others, so 33 points each make 66 distinct temperatures,
    // over the limit of 64.
    for (int i = 0; i < 33; ++i) {
        many[0].Insert(i, 1);
        many[1].Insert(i + 0.5, 1);
        many[2].Insert(i, 1);
        many[3].Insert(i, 1);
    }
    EXPECT_FALSE(VoltageFileRows(many, rows));
    many = CCurveSet();
    // 32 whole and 32 half degrees make exactly 64 rows, the largest set that is accepted.
    for (int i = 0; i < 32; ++i)
        for (int c = 0; c < 4; ++c)
            many[c].Insert(i + (c == 1 ? 0.5 : 0.0), 1);
    EXPECT_TRUE(VoltageFileRows(many, rows));
    EXPECT_EQ(rows.size(), 64u);
}

// A locale whose decimal separator is a comma, built for the test.
bool UseCommaLocale(const std::filesystem::path& folder)
{
    // Compiles the locale into the test's folder, so none needs to be installed system-wide; only
    // the localedef tool and its sources are required.
    const std::string command = "localedef -i de_DE -f UTF-8 " + (folder / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    // Only a failure to start the command ends here. Other exit codes are passed over, because
    // setlocale below decides whether the locale is usable.
    if (std::system(command.c_str()) == -1)
        return false;
    ::setenv("LOCPATH", folder.c_str(), 1);
    // The locale is loaded while LOCPATH points at the folder. It stays active for the whole
    // process after the return, so the caller has to set "C" again.
    const bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
                    std::string(std::localeconv()->decimal_point) == ",";
    ::unsetenv("LOCPATH");
    return ok;
}

TEST_F(CurveFileTest, NumbersAreWrittenAndReadTheSameUnderACommaLocale)
{
    ASSERT_TRUE(UseCommaLocale(m_folder)) << "localedef (package locales) builds de_DE";
    CCurveSet set;
    for (CHeadCurve& c : set) {
        c.Insert(10.5, 1.25);
        c.Insert(20.5, 2.75);
    }
    std::vector<CCurveRow> rows;
    ASSERT_TRUE(VoltageFileRows(set, rows));
    const auto path = m_folder / "comma.crv";
    ASSERT_TRUE(WriteVoltageFileRows(path, rows));
    CCurveSet back;
    const ECurveRead result = ReadCurveFile(path, ECurveKind::Voltage, back);
    // Restored once the write and the read are done, so that the checks below and later tests run
    // in the plain locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(Read(path), std::string(kCrvHeader) + "\n10.5\t1.25\t1.25\t1.25\t1.25\n20.5\t2.75\t2.75\t2.75\t2.75\n");
    ASSERT_EQ(result, ECurveRead::Read);
    double t = 0;
    double v = 0;
    ASSERT_TRUE(back[2].GetPoint(1, &t, &v));
    // Exact comparison is right here: 20.5 and 2.75 have exact binary forms and fit in six digits.
    EXPECT_EQ(t, 20.5);
    EXPECT_EQ(v, 2.75);
}

} // namespace
} // namespace corvale
