// Progress of one long operation, drawn in the status bar; tells the
// operation when the user pressed Esc.
#pragma once

namespace corvale {

class CStatusProgress {
public:
    // caption is borrowed and may be null.
    CStatusProgress(int total, const char* caption);
    ~CStatusProgress();
    CStatusProgress(const CStatusProgress&) = delete;
    CStatusProgress& operator=(const CStatusProgress&) = delete;

    // Shows step i of total; 27 when the user pressed Esc, else 0.
    int Step(int i);

private:
    int m_nLastPercent = -1;
    double m_dFactor = 0.0;
    const char* m_pszCaption = nullptr;
};

} // namespace corvale
