// Progress of one long operation, drawn in the status bar; tells the
// operation when the user pressed Esc.
#pragma once

#include <string>

namespace corvale {

// What Step answers when the user pressed Esc: the key's code.
inline constexpr int kEscCode = 27;

class CStatusProgress {
public:
    // caption is borrowed and may be null. A total of 0 or less shows 0 %.
    CStatusProgress(int total, const char* caption);
    ~CStatusProgress();
    CStatusProgress(const CStatusProgress&) = delete;
    CStatusProgress& operator=(const CStatusProgress&) = delete;

    // Shows step i of total; kEscCode when the user pressed Esc, else 0.
    int Step(int i);

private:
    int m_nLastPercent = -1;
    double m_dFactor = 0.0;
    const char* m_pszCaption = nullptr;
    std::string m_strFormat; // string 75 or 76, loaded once
};

} // namespace corvale
