// printf-style text of the string table's formats, as a std::string of any length.
#pragma once

#include <cstdio>
#include <string>

namespace corvale {

template <class... Args> std::string FormatText(const std::string& format, Args... args)
{
    const int n = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (n <= 0)
        return {};
    std::string text(size_t(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), args...);
    text.resize(size_t(n));
    return text;
}

} // namespace corvale
