// The printer settings of a driver library and its private INI file, named
// after the library ("R920A.INI", "QXR580.INI") in the profile directory.
// The record holds the fields of both builds; the active model profile says
// which of them a build loads, saves and uses.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace corvale {

constexpr int kModeCount = 7;   // print modes 0 to 6
constexpr int kMediaCount = 15; // media 0 to 14
constexpr int kXCompModes = 15; // feed compensation rows kept per media (modes 7 to 14 unused)
constexpr int kMaxHeads = 12;

class CDriverSettings {
public:
    // The defaults of the active build.
    CDriverSettings();
    virtual ~CDriverSettings() = default;

    void LoadBasic();
    void LoadSystem();
    void SaveBasic() const;
    void SaveSystem() const;

    // Single keys written at once by the exports and the setup dialogs.
    void SaveHeadCounts() const;
    void SaveMediaNow() const;
    void SaveXComp(int mode, int media) const;

    // Feed compensation of (mode, media); 0 outside modes 0 to 14 and media 0 to 14.
    int XComp(int mode, int media) const;
    void SetXComp(int mode, int media, int value);
    int HeadsPerColour() const;

    // Section "Media Name": each name (default the key text) is written back as read.
    std::vector<std::string> LoadMediaNames() const;
    // Section "Files": the last viscosity and voltage curve files.
    void LoadCurveFiles(std::string& viscosity, std::string& voltage) const;
    void SaveCurveFiles(const std::string& viscosity, const std::string& voltage) const;
    // Section "efValues": one EF factor per head of the build, default 1.0.
    std::vector<double> LoadEfValues() const;
    void SaveEfValues(const std::vector<double>& values) const;

    static std::filesystem::path IniPath();

    // Twelve-head build; the four-head build keeps 0 (one head per colour).
    int m_nHeadCounts;
    // Per head C1, C2, C3, M1 ... K3; the four-head build uses entries 0 to 3 (C, M, Y, K).
    std::array<int, kMaxHeads> m_nSysBiComp;
    int m_nPrintMODE;
    int m_nBIDIRECTION;
    int m_nPrintOffset;
    int m_nCOLORCUSED;
    int m_nCOLORMUSED;
    int m_nCOLORKUSED;
    int m_nCOLORYUSED;
    // Twelve-head build: group offsets of C, M, Y, K and the twelve head positions.
    std::array<int, 4> m_nSysGroupY;
    std::array<int, kMaxHeads> m_nSysHeadX;
    // Four-head build: head positions and heights of C, M, Y, K (the C height has no key).
    std::array<int, 4> m_nSysNozzleX;
    std::array<int, 4> m_nSysNozzleY;
    int m_nComPORT;
    int m_nINGOREPTX;
    int m_nINGOREPTY;
    // Entry (mode k, media m) at k * 15 + m.
    std::array<int, kXCompModes * kMediaCount> m_nXComp;
    int m_nMediaNow;
};

extern CDriverSettings theDriverSettings;

} // namespace corvale
