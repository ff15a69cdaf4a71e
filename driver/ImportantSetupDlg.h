// Important Setup (template 6002): the head geometry, the two ignore flags,
// the serial command port and the feed compensation of the chosen mode and
// media; reads the geometry from the printer and writes it back, and opens
// the head-control dialog. The four-head build has its own layout.
#pragma once

#include "driver/DriverDialog.h"
#include "driver/DriverSettings.h"
#include "driver/HeadGeometry.h"

#include <array>

namespace corvale {

class CImportantSetupDlg : public CDriverDialog {
public:
    static constexpr int kTemplate = 6002;
    static constexpr int kOkButton = 6007;
    static constexpr int kDownload = 8000;
    static constexpr int kUpload = 8001;
    static constexpr int kPortList = 6020;
    static constexpr int kFeedEdit = 4009;
    static constexpr int kFeedSpin = 4010;
    static constexpr int kPositionMin = -1000;
    static constexpr int kPositionMax = 4000;

    // The control ids of the active build's template.
    struct CLayout {
        std::array<int, 12> x;       // head positions; four-head build: C, M, Y, K
        std::array<int, 4> y;        // group offsets; four-head build: heights, C has none (0)
        std::array<int, 12> biComp;  // four-head build: C, M, Y, K
        int ignoreX, ignoreY, voltageCurve;
    };
    static const CLayout& Layout();
    // Heads whose edits the template has.
    static int HeadEdits();

    int TemplateId() const override { return kTemplate; }

    // From and to the settings, the feed compensation aside.
    void FromSettings(const CDriverSettings& settings);
    void ToSettings(CDriverSettings& settings) const;

    bool OnInitDialog() override;
    // Enter moves the focus, as in Print Setup.
    void OnOK() override;
    void OnOkButton();
    void OnDownload();
    void OnUpload();
    // One step of the spin control: up when delta is 0 or negative.
    void OnFeedSpin(int delta);
    void OnVoltageCurve();

    CHeadGeometry m_geometry;
    int m_nComPort = 0;
    int m_bIgnoreX = 0;
    int m_bIgnoreY = 0;
    std::array<int, kMaxHeads> m_nBiComp{};
    int m_nFeedComp = 0;

protected:
    void DoDataExchange(CDataExchange& dx) override;

private:
    void EnableHeadEdits();
};

} // namespace corvale
