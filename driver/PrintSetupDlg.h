// Print Setup (template 6000), what QelDriverSet shows: print mode,
// bidirectional printing, the colours used, the media and, in the
// twelve-head build, the heads per colour. More leads, after a warning, to
// Important Setup.
#pragma once

#include "driver/DriverDialog.h"

#include <cstdint>

namespace corvale {

class CDriverSettings;

class CPrintSetupDlg : public CDriverDialog {
public:
    static constexpr int kTemplate = 6000;
    static constexpr int kModeList = 6004;
    static constexpr int kModeLabel = 6003;
    static constexpr int kBidirection = 6001;
    static constexpr int kCyan = 7000;
    static constexpr int kMagenta = 7001;
    static constexpr int kYellow = 7002;
    static constexpr int kBlack = 7003;
    static constexpr int kMediaList = 4008;
    static constexpr int kHeadsList = 4027;
    static constexpr int kOkButton = 6007;
    static constexpr int kMore = 6011;
    // QelDriverSetOption bits.
    static constexpr int32_t kHideMode = 1;
    static constexpr int32_t kHideBidirection = 2;

    int TemplateId() const override { return kTemplate; }

    // The settings QelDriverSet hands over and takes back on OK.
    void FromSettings(const CDriverSettings& settings);
    void ToSettings(CDriverSettings& settings) const;

    bool OnInitDialog() override;
    // The Enter key: the focus moves on, the dialog stays.
    void OnOK() override;
    // Button 6007: checks the values and closes with OK.
    void OnOkButton();
    void OnMore();

    int32_t m_nOptions = 0;
    int m_nMode = 0;
    int m_nPrintOffset = 10;
    int m_bBidirection = 0;
    int m_bCyan = 1;
    int m_bMagenta = 1;
    int m_bBlack = 1;
    int m_bYellow = 1;
    int m_nMedia = 0;
    int m_nHeads = 2;

protected:
    void DoDataExchange(CDataExchange& dx) override;
};

} // namespace corvale
