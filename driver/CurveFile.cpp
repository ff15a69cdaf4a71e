/*
 * Moves head curves between text files and four CHeadCurve objects. Reading checks the header
 * line, then inserts rows into a private set that replaces the caller's only when all four curves
 * are valid. Writing takes two calls: VoltageFileRows lines the curves up on common temperatures
 * and can refuse, and WriteVoltageFileRows then formats those rows and saves them. A caller should
 * not write the rows after a refusal, since the list is then empty.
 */
#include "driver/CurveFile.h"

#include "platform/Exceptions.h"
#include "platform/File.h"
#include "platform/Profile.h"
#include "platform/TextReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace corvale {

namespace {

constexpr std::array<const char*, 5> kVoltageKeywords = {"TEMPERATURE", "VOLTAGE-C", "VOLTAGE-M", "VOLTAGE-Y",
                                                         "VOLTAGE-K"};
constexpr std::array<const char*, 5> kViscosityKeywords = {"TEMPERATURE", "VISCOSITY-C", "VISCOSITY-M",
                                                           "VISCOSITY-Y", "VISCOSITY-K"};
constexpr const char* kVoltageHeader = "TEMPERATURE\tVOLTAGE-C\t VOLTAGE-M\tVOLTAGE-Y\tVOLTAGE-K";
// No number needs more characters; a longer word is not one.
constexpr size_t kMaxNumberLength = 512;

// Each keyword at or after the summed lengths of the keywords before it.
bool HeaderHasKeywords(const std::string& header, const std::array<const char*, 5>& keywords)
{
    // The search start moves by keyword lengths alone, not to where the last match ended, so
    // separators of any width pass. For a voltage header the five searches start at 0, 11, 20, 29
    // and 38.
    size_t from = 0;
    for (const char* keyword : keywords) {
        const std::string_view k(keyword);
        if (header.find(k, from) == std::string::npos)
            return false;
        from += k.size();
    }
    return true;
}

// A whole word that is a finite decimal number.
bool ParseNumber(const std::string& word, double& value)
{
    std::string_view w(word);
    // std::from_chars takes a minus sign but no plus, so a plus is stripped here. The second test
    // keeps "+-5" from being read as -5.
    if (!w.empty() && w.front() == '+') {
        w.remove_prefix(1);
        if (!w.empty() && w.front() == '-')
            return false;
    }
    double parsed = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), parsed);
    // An end pointer short of the word's end means trailing characters, as in "12x". The finite
    // test is needed because from_chars accepts "inf" and "nan" as numbers.
    if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

// A failure part way leaves the earlier columns of the row overwritten, so the row may be used
// only after true.
bool ReadRow(CTextReader& reader, std::array<double, 5>& row)
{
    std::string word;
    for (double& value : row)
        if (!reader.ReadWord(word, kMaxNumberLength) || !ParseNumber(word, value))
            return false;
    return true;
}

} // namespace

ECurveRead ReadCurveFile(const std::filesystem::path& path, ECurveKind kind, CCurveSet& curves)
{
    CCurveSet read;
    try {
        CFile file;
        if (file.TryOpen(path, CFile::modeRead | CFile::shareDenyWrite) != 0)
            return ECurveRead::NotRead;
        CTextReader reader(file);
        std::string header;
        if (!reader.ReadLine(header) ||
            !HeaderHasKeywords(header, kind == ECurveKind::Voltage ? kVoltageKeywords : kViscosityKeywords))
            return ECurveRead::NotRead;
        std::array<double, 5> row;
        // The count is tested first, so a full curve ends the loop without taking another row.
        // Column 0 is the temperature, which puts colour c in column c + 1: black, c = 3, comes
        // from row[4].
        while (read[0].Count() < CHeadCurve::kMaxPoints && ReadRow(reader, row))
            for (int c = 0; c < 4; ++c)
                read[c].Insert(row[0], row[c + 1]);
    } catch (const CFileException&) {
        // An error in the middle of the file drops the rows already read. Exceptions of other
        // types pass on to the caller.
        return ECurveRead::NotRead;
    }
    if (!std::all_of(read.begin(), read.end(), [](const CHeadCurve& c) { return c.IsValid(); }))
        return ECurveRead::TooFewPoints;
    curves = read;
    return ECurveRead::Read;
}

bool VoltageFileRows(const CCurveSet& curves, std::vector<CCurveRow>& rows)
{
    rows.clear();
    std::vector<std::vector<double>> temperatures(4);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < curves[c].Count(); ++i) {
            double t = 0;
            curves[c].GetPoint(i, &t, nullptr);
            temperatures[c].push_back(t);
        }
    // The comparison is exact, in both length and values. Four empty curves count as shared and
    // give true with no rows.
    const bool shared = std::all_of(temperatures.begin(), temperatures.end(),
                                    [&](const std::vector<double>& t) { return t == temperatures[0]; });
    if (shared) {
        for (size_t i = 0; i < temperatures[0].size(); ++i) {
            CCurveRow row{temperatures[0][i], {}};
            for (int c = 0; c < 4; ++c)
                curves[c].GetPoint(int(i), nullptr, &row.values[c]);
            rows.push_back(row);
        }
        return true;
    }
    std::vector<double> all;
    for (const auto& t : temperatures)
        all.insert(all.end(), t.begin(), t.end());
    std::sort(all.begin(), all.end());
    // unique removes only neighbouring equals, so the sort has to come first. Curves with points
    // at 20 and 40 and others at 20 and 30 give rows at 20, 30 and 40.
    all.erase(std::unique(all.begin(), all.end()), all.end());
    if (all.size() > size_t(CHeadCurve::kMaxPoints))
        return false;
    for (double t : all) {
        CCurveRow row{t, {}};
        for (int c = 0; c < 4; ++c)
            row.values[c] = curves[c].Evaluate(t);
        rows.push_back(row);
    }
    return true;
}

bool WriteVoltageFileRows(const std::filesystem::path& path, const std::vector<CCurveRow>& rows)
{
    std::string text = std::string(kVoltageHeader) + "\n";
    for (const CCurveRow& row : rows) {
        // %g keeps six significant digits, so 25.12345 goes out as 25.1235 and reads back as that.
        text += profile::FormatDouble(row.temperature, "%g");
        for (double v : row.values)
            text += "\t" + profile::FormatDouble(v, "%g");
        text += "\n";
    }
    try {
        CAtomicSave save(path);
        save.File().Write(text.data(), text.size());
        save.Commit();
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace corvale
