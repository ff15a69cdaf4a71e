// The head-control dialog ("Set Head Control Parameters", template 325): a
// voltage and a viscosity curve per ink colour and an EF factor per head;
// draws the curves, reads and writes curve files, reads the heads' banks and
// temperatures from the printer and writes the banks back. Paths and EF
// factors live in the library's INI file (sections Files and efValues).
#pragma once

#include "driver/CurveFile.h"
#include "driver/CurvePainter.h"
#include "driver/DriverDialog.h"
#include "driver/DriverSettings.h"

#include <array>
#include <string>

namespace corvale {

class CHeadControlDlg : public CDriverDialog {
public:
    static constexpr int kTemplate = 325;
    // Controls.
    static constexpr int kAllHeads = 1124;
    static constexpr int kHeadList = 1121;
    static constexpr int kEfEdit = 1103;
    static constexpr int kViscosityPathEdit = 1104;
    static constexpr int kVoltagePathEdit = 1102;
    static constexpr int kGraph = 1460;
    static constexpr int kReadViscosity = 1145;
    static constexpr int kReadCurve = 1143;
    static constexpr int kSaveCurve = 1144;
    static constexpr int kUpload = 1141;
    static constexpr int kDownload = 1137;
    // Temperature edits of heads 0 to 11; the four-head build has the first four.
    static constexpr std::array<int, kMaxHeads> kTemperatureEdits = {1127, 1128, 1129, 1130, 1131, 1132,
                                                                     1108, 1110, 4023, 4024, 4025, 4026};
    static constexpr double kEfMin = 0.5;
    static constexpr double kEfMax = 1.5;

    CHeadControlDlg();
    int TemplateId() const override { return kTemplate; }

    // Heads of the build, and the colour index (0 cyan .. 3 black) of a head.
    static int HeadCount();
    static int HeadColour(int head);
    // The head selector's entry: "Head5-Y".
    static std::string HeadName(int head);
    // Twelve-head build: the settings' HeadCounts has the head fitted.
    static bool IsHeadPresent(int head);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnHeadSelChange();
    void OnAllClicked();
    void OnReadCurve();
    void OnReadViscosity();
    void OnSaveCurve();
    void OnDownload();
    void OnUpload();
    // The graph over `area`, the rectangle of control 1460.
    void OnPaint(ICurvePainter& painter, const CRect& area);

    bool ReadVoltageFile(const std::string& path);
    bool ReadViscosityFile(const std::string& path);
    bool WriteVoltageFile(const std::string& path);
    void LoadProfile();
    void SaveProfile() const;

    int m_bAllHeads = 0;
    int m_nHead = 0;
    double m_dShownEF = 1.0;
    std::string m_strViscosityPath;
    std::string m_strVoltagePath;
    std::array<double, kMaxHeads> m_dTemperatures{};
    std::array<double, kMaxHeads> m_dEF;
    CCurveSet m_viscosityCurves;
    CCurveSet m_voltageCurves;

protected:
    void DoDataExchange(CDataExchange& dx) override;

private:
    bool ReadCurves(const std::string& path, ECurveKind kind, CCurveSet& curves, std::string& curvesPath);
    void OnReadFile(ECurveKind kind);
    void EnableHeadEdits();
    void DrawAxes(ICurvePainter& painter, const CRect& area) const;
    void DrawCurve(ICurvePainter& painter, const CRect& area, const CHeadCurve& curve, Rgb colour) const;
};

} // namespace corvale
