/*
 * Keeps the driver's settings in one shared object and moves them to and from the model's INI
 * file. The active model decides the file, which keys exist and which arrays are used, so it must
 * be selected before anything is loaded or saved. The basic and system groups load and save
 * separately, while media names, curve file paths and the efValues are not members and go straight
 * between the file and the caller. Setters change memory only; a matching save call has to follow.
 */
#include "driver/DriverSettings.h"

#include "driver/models/ModelProfile.h"
#include "platform/Profile.h"
#include "platform/ProfileSnapshot.h"

#include <algorithm>

namespace corvale {

// Built during static initialization, then assigned afresh in CDriverApp::Attach after the model
// is selected, because the constructor's defaults depend on the active model.
CDriverSettings theDriverSettings;

namespace {

constexpr const char* kParameters = "Parameters";

// The steps are not all equal, so the table cannot be replaced by a multiplication: 5 * 255 is
// 1275, but the sixth head stands at 1276.
constexpr std::array<int, kMaxHeads> kDefaultHeadX = {0,    255,  510,  765,  1020, 1276,
                                                      1531, 1786, 2041, 2296, 2551, 2806};
constexpr std::array<int, 4> kDefaultNozzleX = {82, 332, 663, 995};
constexpr int kDefaultHeadCounts = 2;
constexpr int kDefaultPrintOffset = 10;

// Callers add any suffix themselves: Numbered("SysNozzle", 2) + "X" is the key SysNozzle2X.
std::string Numbered(const char* word, int n)
{
    return word + std::to_string(n);
}

// Every load reads the INI file once and takes all its keys from that read.
profile::CProfileSnapshot ReadIni()
{
    return profile::CProfileSnapshot(CDriverSettings::IniPath());
}

void WriteParameter(const std::string& key, int value)
{
    // A write the platform refuses goes unnoticed, as with the private-profile calls.
    profile::WriteInt(CDriverSettings::IniPath(), kParameters, key, value);
}

// The keys of one save, written to the INI file in one read and one write,
// in the order they were added.
class CParameterWrites {
public:
    void Add(const std::string& key, int value) { m_values.emplace_back(key, std::to_string(value)); }
    // A write the platform refuses goes unnoticed, as with the private-profile calls.
    void Write() const { profile::WriteStrings(CDriverSettings::IniPath(), kParameters, m_values); }

private:
    std::vector<std::pair<std::string, std::string>> m_values;
};

bool IsMedia(int media)
{
    return media >= 0 && media < kMediaCount;
}

} // namespace

CDriverSettings::CDriverSettings()
    : m_nHeadCounts(ActiveModel().hasHeadCounts ? kDefaultHeadCounts : 0), m_nPrintMODE(0), m_nBIDIRECTION(0),
      m_nPrintOffset(kDefaultPrintOffset), m_nCOLORCUSED(1), m_nCOLORMUSED(1), m_nCOLORKUSED(1),
      m_nCOLORYUSED(1), m_nSysHeadX(kDefaultHeadX), m_nSysNozzleX(kDefaultNozzleX), m_nComPORT(0),
      m_nINGOREPTX(0), m_nINGOREPTY(0), m_nMediaNow(0)
{
    // LoadSystem fills only the arrays of the active head layout, so the arrays of the other
    // layout keep the values set here.
    m_nSysBiComp.fill(0);
    m_nSysGroupY.fill(0);
    m_nSysNozzleY.fill(0);
    m_nXComp.fill(0);
}

std::filesystem::path CDriverSettings::IniPath()
{
    return profile::ProfilePath(ActiveModel().iniFileName);
}

void CDriverSettings::LoadBasic()
{
    const profile::CProfileSnapshot ini = ReadIni();
    if (ActiveModel().hasHeadCounts) {
        m_nHeadCounts = ini.GetInt(kParameters, "HeadCounts", kDefaultHeadCounts);
        // The stored number is one less than the heads per colour, so 0 to 2 means one to three
        // heads. A stored 3 falls back to the default 2.
        if (m_nHeadCounts < 0 || m_nHeadCounts > 2)
            m_nHeadCounts = kDefaultHeadCounts;
    } else {
        m_nHeadCounts = 0;
    }
    m_nPrintMODE = ini.GetInt(kParameters, "PrintMODE", 0);
    m_nMediaNow = ini.GetInt(kParameters, "MediaNow", 0);
    // The media indexes a 15-column table: anything else would read past it.
    if (!IsMedia(m_nMediaNow))
        m_nMediaNow = 0;
    m_nBIDIRECTION = ini.GetInt(kParameters, "BIDIRECTION", 0);
    m_nPrintOffset = ini.GetInt(kParameters, "PrintOffset", kDefaultPrintOffset);
    m_nCOLORCUSED = ini.GetInt(kParameters, "COLORCUSED", 1);
    m_nCOLORMUSED = ini.GetInt(kParameters, "COLORMUSED", 1);
    m_nCOLORYUSED = ini.GetInt(kParameters, "COLORYUSED", 1);
    m_nCOLORKUSED = ini.GetInt(kParameters, "COLORKUSED", 1);
}

void CDriverSettings::SaveBasic() const
{
    CParameterWrites writes;
    // A model without the setting writes no HeadCounts key, and its LoadBasic does not read one.
    if (ActiveModel().hasHeadCounts)
        writes.Add("HeadCounts", m_nHeadCounts);
    writes.Add("PrintMODE", m_nPrintMODE);
    writes.Add("MediaNow", m_nMediaNow);
    writes.Add("BIDIRECTION", m_nBIDIRECTION);
    writes.Add("PrintOffset", m_nPrintOffset);
    writes.Add("COLORCUSED", m_nCOLORCUSED);
    writes.Add("COLORMUSED", m_nCOLORMUSED);
    writes.Add("COLORYUSED", m_nCOLORYUSED);
    writes.Add("COLORKUSED", m_nCOLORKUSED);
    writes.Write();
}

void CDriverSettings::LoadSystem()
{
    const profile::CProfileSnapshot ini = ReadIni();
    // The two layouts share key names but not counts: SysBiComp1X to SysBiComp4X hold one value
    // per colour here, while the other branch reads one for each of kMaxHeads heads. SaveSystem
    // must branch the same way, or values would be lost between loads.
    if (ActiveModel().slantedHeads) {
        m_nSysNozzleX[0] = ini.GetInt(kParameters, "SysNozzle1X", kDefaultNozzleX[0]);
        // The first nozzle row has no Y key; its Y is fixed at 0, and SaveSystem leaves it out as
        // well.
        m_nSysNozzleY[0] = 0;
        for (int c = 1; c < 4; ++c) {
            m_nSysNozzleX[c] =
                ini.GetInt(kParameters, Numbered("SysNozzle", c + 1) + "X", kDefaultNozzleX[c]);
            m_nSysNozzleY[c] = ini.GetInt(kParameters, Numbered("SysNozzle", c + 1) + "Y", 0);
        }
        for (int c = 0; c < 4; ++c)
            m_nSysBiComp[c] = ini.GetInt(kParameters, Numbered("SysBiComp", c + 1) + "X", 0);
    } else {
        for (int c = 0; c < 4; ++c)
            m_nSysGroupY[c] = ini.GetInt(kParameters, Numbered("SysGroupY", c + 1), 0);
        for (int i = 0; i < kMaxHeads; ++i)
            m_nSysHeadX[i] = ini.GetInt(kParameters, Numbered("SysHeadX", i + 1), kDefaultHeadX[i]);
        for (int i = 0; i < kMaxHeads; ++i)
            m_nSysBiComp[i] = ini.GetInt(kParameters, Numbered("SysBiComp", i + 1) + "X", 0);
    }
    m_nComPORT = ini.GetInt(kParameters, "ComPORT", 0);
    m_nINGOREPTX = ini.GetInt(kParameters, "INGOREPTX", 0);
    m_nINGOREPTY = ini.GetInt(kParameters, "INGOREPTY", 0);

    // Sections and keys count from 0 here, unlike the head and nozzle keys, which count from 1.
    // The table is stored mode by mode, with kMediaCount values each: with 15 media, mode 2 and
    // media 3 land at 2 * 15 + 3 = 33, read from XComp2 in section Media3.
    for (int m = 0; m < kMediaCount; ++m) {
        const std::string section = Numbered("Media", m);
        for (int k = 0; k < kXCompModes; ++k)
            m_nXComp[k * kMediaCount + m] = ini.GetInt(section, Numbered("XComp", k), 0);
    }
}

// The XComp table is loaded by LoadSystem but not written here; its cells are saved one at a time
// by SaveXComp.
void CDriverSettings::SaveSystem() const
{
    CParameterWrites writes;
    if (ActiveModel().slantedHeads) {
        writes.Add("SysNozzle1X", m_nSysNozzleX[0]);
        for (int c = 1; c < 4; ++c) {
            writes.Add(Numbered("SysNozzle", c + 1) + "X", m_nSysNozzleX[c]);
            writes.Add(Numbered("SysNozzle", c + 1) + "Y", m_nSysNozzleY[c]);
        }
        for (int c = 0; c < 4; ++c)
            writes.Add(Numbered("SysBiComp", c + 1) + "X", m_nSysBiComp[c]);
    } else {
        for (int c = 0; c < 4; ++c)
            writes.Add(Numbered("SysGroupY", c + 1), m_nSysGroupY[c]);
        for (int i = 0; i < kMaxHeads; ++i)
            writes.Add(Numbered("SysHeadX", i + 1), m_nSysHeadX[i]);
        for (int i = 0; i < kMaxHeads; ++i)
            writes.Add(Numbered("SysBiComp", i + 1) + "X", m_nSysBiComp[i]);
    }
    writes.Add("ComPORT", m_nComPORT);
    writes.Add("INGOREPTX", m_nINGOREPTX);
    writes.Add("INGOREPTY", m_nINGOREPTY);
    writes.Write();
}

void CDriverSettings::SaveHeadCounts() const
{
    if (ActiveModel().hasHeadCounts)
        WriteParameter("HeadCounts", m_nHeadCounts);
}

void CDriverSettings::SaveMediaNow() const
{
    WriteParameter("MediaNow", m_nMediaNow);
}

// Writes the value held in memory, so SetXComp has to come first. An index out of range writes
// nothing.
void CDriverSettings::SaveXComp(int mode, int media) const
{
    if (mode < 0 || mode >= kModeCount || !IsMedia(media))
        return;
    profile::WriteInt(IniPath(), Numbered("Media", media), Numbered("XComp", mode), XComp(mode, media));
}

int CDriverSettings::XComp(int mode, int media) const
{
    if (mode < 0 || mode >= kXCompModes || !IsMedia(media))
        return 0;
    // The index formula must match the one in LoadSystem and SetXComp; swapping mode and media
    // would mix up the cells. The 0 returned above for a bad index looks the same as a stored 0.
    return m_nXComp[mode * kMediaCount + media];
}

void CDriverSettings::SetXComp(int mode, int media, int value)
{
    if (mode < 0 || mode >= kXCompModes || !IsMedia(media))
        return;
    m_nXComp[mode * kMediaCount + media] = value;
}

int CDriverSettings::HeadsPerColour() const
{
    // The one place where the stored number gets its extra one: m_nHeadCounts of 1 means two heads
    // per colour.
    return ActiveModel().hasHeadCounts ? m_nHeadCounts + 1 : 1;
}

// Although const, this also writes to the INI file. A medium without a name takes its key, such as
// Media4, and writing all names back gives the user a complete list to edit. A name's position in
// the result is its media index.
std::vector<std::string> CDriverSettings::LoadMediaNames() const
{
    const profile::CProfileSnapshot ini = ReadIni();
    std::vector<std::string> names;
    std::vector<std::pair<std::string, std::string>> writeBack;
    for (int m = 0; m < kMediaCount; ++m) {
        const std::string key = Numbered("Media", m);
        names.push_back(ini.GetString("Media Name", key, key));
        writeBack.emplace_back(key, names.back());
    }
    profile::WriteStrings(IniPath(), "Media Name", writeBack);
    return names;
}

void CDriverSettings::LoadCurveFiles(std::string& viscosity, std::string& voltage) const
{
    const profile::CProfileSnapshot ini = ReadIni();
    // A missing entry comes back as an empty string.
    viscosity = ini.GetString("Files", "Viscosity", "");
    voltage = ini.GetString("Files", "Voltage", "");
}

void CDriverSettings::SaveCurveFiles(const std::string& viscosity, const std::string& voltage) const
{
    const std::filesystem::path path = IniPath();
    profile::WriteString(path, "Files", "Viscosity", viscosity);
    profile::WriteString(path, "Files", "Voltage", voltage);
}

// The result has one value for each head of the active model, with 1.0 where the file has none, so
// callers can index it by head number from 0.
std::vector<double> CDriverSettings::LoadEfValues() const
{
    const profile::CProfileSnapshot ini = ReadIni();
    std::vector<double> values;
    for (int h = 0; h < ActiveModel().headCount; ++h)
        values.push_back(ini.GetDouble("efValues", Numbered("Head", h), 1.0));
    return values;
}

void CDriverSettings::SaveEfValues(const std::vector<double>& values) const
{
    const std::filesystem::path path = IniPath();
    // The smaller count keeps the loop inside both the model's heads and the vector. With a short
    // vector the remaining heads keep what the file already holds.
    const int heads = std::min<int>(ActiveModel().headCount, static_cast<int>(values.size()));
    // Only two decimals are stored, so 1.256 comes back from LoadEfValues as 1.26.
    for (int h = 0; h < heads; ++h)
        profile::WriteDouble(path, "efValues", Numbered("Head", h), values[h], "%.2lf");
}

} // namespace corvale
