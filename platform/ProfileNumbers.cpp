// Number text of the profile files, independent of the process's locale: a
// German or French user must read the same files as everybody else.
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <locale.h>

#include "platform/IniText.h"
#include "platform/Profile.h"

namespace corvale::profile {

namespace {

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// Exactly one conversion of a double ("%.2lf", "%g", "%8.3e") and any number
// of "%%"; anything else would make the formatting undefined.
bool IsDoubleFormat(const char* format)
{
    if (format == nullptr)
        return false;
    int conversions = 0;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0')
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        if (*p == 'l')
            ++p;
        if (*p == '\0' || std::string_view("fFeEgGaA").find(*p) == std::string_view::npos)
            return false;
        ++conversions;
    }
    return conversions == 1;
}

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

} // namespace

int ParseInt(const std::string& text, int defaultValue)
{
    std::string_view t = TrimBlanks(text);
    if (t.empty())
        return defaultValue;
    size_t i = 0;
    bool negative = false;
    if (t[i] == '+' || t[i] == '-') {
        negative = t[i] == '-';
        ++i;
    }
    int base = 10;
    if (i + 2 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X') &&
        DigitValue(t[i + 2]) < 16) {
        base = 16;
        i += 2;
    }
    // Accumulate past the 32-bit range only far enough to know it saturates.
    int64_t magnitude = 0;
    for (; i < t.size() && DigitValue(t[i]) < base; ++i) {
        magnitude = magnitude * base + DigitValue(t[i]);
        if (magnitude > int64_t{INT_MAX} + 1)
            magnitude = int64_t{INT_MAX} + 1;
    }
    int64_t value = negative ? -magnitude : magnitude;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool ParseDouble(const std::string& text, double& value)
{
    std::string_view t = TrimBlanks(text);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    double parsed = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), parsed);
    (void)end;
    // "nan" or "inf" would poison whatever the value feeds.
    if (ec != std::errc() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

std::string FormatDouble(double value, const char* format)
{
    if (!IsDoubleFormat(format) || CLocale() == static_cast<locale_t>(0))
        return {};
    locale_t previous = uselocale(CLocale());
    char buffer[512];
    int n = std::snprintf(buffer, sizeof buffer, format, value);
    uselocale(previous);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buffer)
        return {};
    return std::string(buffer, static_cast<size_t>(n));
}

} // namespace corvale::profile
