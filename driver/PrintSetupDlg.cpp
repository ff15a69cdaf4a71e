/*
 * Copies the job settings into dialog members, lets the controls edit them and copies them back on
 * request. The caller runs FromSettings before showing the dialog and ToSettings after OK, so
 * cancelling leaves those values alone. OnMore is the exception: it writes head counts and feed
 * compensation straight to theDriverSettings and saves them at once.
 */
#include "driver/PrintSetupDlg.h"

#include "driver/DriverErrors.h"
#include "driver/DriverSettings.h"
#include "driver/DriverUi.h"
#include "driver/ImportantSetupDlg.h"
#include "driver/models/ModelProfile.h"
#include "platform/StringTable.h"

namespace corvale {

namespace {

// The feed compensation table has an entry for (mode, media).
bool InTable(int mode, int media)
{
    return mode >= 0 && mode < kXCompModes && media >= 0 && media < kMediaCount;
}

} // namespace

void CPrintSetupDlg::FromSettings(const CDriverSettings& s)
{
    m_nMode = s.m_nPrintMODE;
    m_bBidirection = s.m_nBIDIRECTION;
    // No control exchanges this value; it passes through the dialog unchanged.
    m_nPrintOffset = s.m_nPrintOffset;
    m_nMedia = s.m_nMediaNow;
    m_bCyan = s.m_nCOLORCUSED;
    m_bMagenta = s.m_nCOLORMUSED;
    m_bBlack = s.m_nCOLORKUSED;
    m_bYellow = s.m_nCOLORYUSED;
    if (ActiveModel().hasHeadCounts)
        m_nHeads = s.m_nHeadCounts;
}

void CPrintSetupDlg::ToSettings(CDriverSettings& s) const
{
    s.m_nPrintMODE = m_nMode;
    s.m_nBIDIRECTION = m_bBidirection;
    s.m_nPrintOffset = m_nPrintOffset;
    s.m_nMediaNow = m_nMedia;
    s.m_nCOLORCUSED = m_bCyan;
    s.m_nCOLORMUSED = m_bMagenta;
    s.m_nCOLORKUSED = m_bBlack;
    s.m_nCOLORYUSED = m_bYellow;
    if (ActiveModel().hasHeadCounts)
        s.m_nHeadCounts = m_nHeads;
}

void CPrintSetupDlg::DoDataExchange(CDataExchange& dx)
{
    dx.ListIndex(kModeList, m_nMode);
    dx.Check(kBidirection, m_bBidirection);
    dx.Check(kCyan, m_bCyan);
    dx.Check(kMagenta, m_bMagenta);
    dx.Check(kBlack, m_bBlack);
    dx.Check(kYellow, m_bYellow);
    dx.ListIndex(kMediaList, m_nMedia);
    if (ActiveModel().hasHeadCounts)
        dx.ListIndex(kHeadsList, m_nHeads);
}

bool CPrintSetupDlg::OnInitDialog()
{
    // Taken before the base class runs, because the media list gets its entries only below and an
    // exchange before that could change m_nMedia.
    const int media = m_nMedia;
    CDriverDialog::OnInitDialog();
    if (m_pView == nullptr)
        return true;
    if (m_nOptions & kHideMode)
        for (int id : {kModeList, kModeLabel}) {
            m_pView->EnableControl(id, false);
            m_pView->ShowControl(id, false);
        }
    if (m_nOptions & kHideBidirection) {
        m_pView->EnableControl(kBidirection, false);
        m_pView->ShowControl(kBidirection, false);
    }
    m_pView->SetListItems(kMediaList, theDriverSettings.LoadMediaNames());
    m_pView->SetCurSel(kMediaList, media);
    return true;
}

void CPrintSetupDlg::OnOK()
{
    // The base OnOK is not called here, so Enter does not close the dialog; OnOkButton calls it
    // instead.
    if (m_pView != nullptr)
        m_pView->NextControl();
}

void CPrintSetupDlg::OnOkButton()
{
    CDriverDialog::OnOK();
}

void CPrintSetupDlg::OnMore()
{
    if (!DriverUi().AskYesNo(LoadString(drivererror::kChangeWarning), drivererror::kChangeWarning))
        return;
    // Brings the controls' current values into the members first, since the lines below use
    // m_nHeads, m_nMode and m_nMedia.
    UpdateData(true);
    if (ActiveModel().hasHeadCounts) {
        // Stored before Important Setup loads its copy, and kept even if either dialog is then
        // cancelled.
        theDriverSettings.m_nHeadCounts = m_nHeads;
        theDriverSettings.SaveHeadCounts();
    }
    CImportantSetupDlg important;
    important.FromSettings(theDriverSettings);
    // The mode and media now chosen here, not the saved ones.
    const int k = m_nMode;
    const int m = m_nMedia;
    const bool inTable = InTable(k, m);
    // Outside the table, for instance with a selection of -1, nothing is looked up and an edited
    // compensation is not stored.
    if (inTable)
        important.m_nFeedComp = theDriverSettings.XComp(k, m);
    if (important.DoModal() == kIdOk && inTable) {
        theDriverSettings.SetXComp(k, m, important.m_nFeedComp);
        theDriverSettings.SaveXComp(k, m);
    }
}

} // namespace corvale
