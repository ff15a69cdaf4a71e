/*
 * Moves the head geometry, port, flags and compensations between the settings, the dialog's
 * controls and the printer, with the members as the common station. Handlers first pull the
 * controls into the members with UpdateData(true), work on the members, and push them back when
 * they changed them. The active model decides which control ids, settings fields and checks apply.
 * Printer traffic runs through one helper that turns thrown errors into messages, and the settings
 * are written only after the user confirms.
 */
#include "driver/ImportantSetupDlg.h"

#include "driver/CommandPath.h"
#include "driver/DriverErrors.h"
#include "driver/DriverReport.h"
#include "driver/DriverUi.h"
#include "driver/HeadControlDlg.h"
#include "driver/models/ModelProfile.h"
#include "platform/StringTable.h"

namespace corvale {

namespace {

// Entry i of x and biComp belongs to head i, the same index as in the geometry and the settings,
// so reordering ids would swap heads.
const CImportantSetupDlg::CLayout kGroupedLayout = {
    .x = {8011, 8012, 8016, 8017, 8024, 8025, 8026, 8027, 4014, 4020, 4019, 4015},
    .y = {8010, 8013, 8014, 8015},
    .biComp = {4000, 4001, 4002, 4003, 4004, 4005, 4006, 4007, 4017, 4022, 4021, 4018},
    .ignoreX = 8022,
    .ignoreY = 8023,
    .voltageCurve = 8018,
};

// The entries of x and biComp after the fourth are 0 and name no control; loops over this layout
// have to stop at four heads.
const CImportantSetupDlg::CLayout kFourHeadLayout = {
    .x = {6012, 6013, 6015, 6017},
    .y = {0, 6014, 6016, 6018},
    .biComp = {8015, 8016, 8017, 8018},
    .ignoreX = 8011,
    .ignoreY = 8012,
    .voltageCurve = 8010,
};

// Runs one exchange with the printer; an error is shown, as the export's are.
template <class F> void Exchange(F&& exchange)
{
    try {
        CWaitCursor wait;
        // Both objects live inside the try, so a code thrown while the path is set up is reported
        // too, and the wait cursor object is destroyed before the message appears.
        CCommandPath path;
        exchange(path.Port());
    } catch (int code) {
        DriverReportError(code);
    } catch (...) {
        DriverReportSystemError();
    }
}

} // namespace

const CImportantSetupDlg::CLayout& CImportantSetupDlg::Layout()
{
    return ActiveModel().maxHeadsPerColour > 1 ? kGroupedLayout : kFourHeadLayout;
}

int CImportantSetupDlg::HeadEdits()
{
    return ActiveModel().headCount;
}

void CImportantSetupDlg::FromSettings(const CDriverSettings& s)
{
    const int heads = HeadEdits();
    if (ActiveModel().maxHeadsPerColour > 1) {
        for (int i = 0; i < heads; ++i)
            m_geometry.x[i] = s.m_nSysHeadX[i];
        m_geometry.y = s.m_nSysGroupY;
    } else {
        for (int i = 0; i < heads; ++i)
            m_geometry.x[i] = s.m_nSysNozzleX[i];
        // This takes over the first height as well, although no edit shows it and ToSettings does
        // not write it back.
        m_geometry.y = s.m_nSysNozzleY;
    }
    m_nComPort = s.m_nComPORT;
    m_bIgnoreX = s.m_nINGOREPTX;
    m_bIgnoreY = s.m_nINGOREPTY;
    for (int i = 0; i < heads; ++i)
        m_nBiComp[i] = s.m_nSysBiComp[i];
}

void CImportantSetupDlg::ToSettings(CDriverSettings& s) const
{
    const int heads = HeadEdits();
    if (ActiveModel().maxHeadsPerColour > 1) {
        for (int i = 0; i < heads; ++i)
            s.m_nSysHeadX[i] = m_geometry.x[i];
        s.m_nSysGroupY = m_geometry.y;
    } else {
        for (int i = 0; i < heads; ++i)
            s.m_nSysNozzleX[i] = m_geometry.x[i];
        // Head C has no height of its own.
        for (int i = 1; i < 4; ++i)
            s.m_nSysNozzleY[i] = m_geometry.y[i];
    }
    s.m_nComPORT = m_nComPort;
    s.m_nINGOREPTX = m_bIgnoreX;
    s.m_nINGOREPTY = m_bIgnoreY;
    for (int i = 0; i < heads; ++i)
        s.m_nSysBiComp[i] = m_nBiComp[i];
}

void CImportantSetupDlg::DoDataExchange(CDataExchange& dx)
{
    const CLayout& l = Layout();
    const int heads = HeadEdits();
    if (ActiveModel().maxHeadsPerColour > 1) {
        dx.ListIndex(kPortList, m_nComPort);
        dx.Check(l.ignoreX, m_bIgnoreX);
        dx.Check(l.ignoreY, m_bIgnoreY);
        for (int i = 0; i < heads; ++i)
            dx.Text(l.biComp[i], m_nBiComp[i]);
        dx.Text(kFeedEdit, m_nFeedComp);
        for (int i = 0; i < 4; ++i)
            dx.Text(l.y[i], m_geometry.y[i]);
        // The range test follows once all four offsets have been transferred; the positions below
        // are handled in the same two rounds.
        for (int i = 0; i < 4; ++i)
            dx.MinMaxInt(l.y[i], m_geometry.y[i], kPositionMin, kPositionMax);
        for (int i = 0; i < heads; ++i)
            dx.Text(l.x[i], m_geometry.x[i]);
        for (int i = 0; i < heads; ++i)
            dx.MinMaxInt(l.x[i], m_geometry.x[i], kPositionMin, kPositionMax);
        return;
    }
    // This branch sets no range on positions or heights; for an upload, HeadGeometryFits tests
    // them against the packet fields.
    dx.Text(l.x[0], m_geometry.x[0]);
    for (int i = 1; i < 4; ++i) {
        dx.Text(l.x[i], m_geometry.x[i]);
        dx.Text(l.y[i], m_geometry.y[i]);
    }
    dx.ListIndex(kPortList, m_nComPort);
    dx.Check(l.ignoreX, m_bIgnoreX);
    dx.Check(l.ignoreY, m_bIgnoreY);
    for (int i = 0; i < 4; ++i)
        dx.Text(l.biComp[i], m_nBiComp[i]);
    dx.Text(kFeedEdit, m_nFeedComp);
}

bool CImportantSetupDlg::OnInitDialog()
{
    CDriverDialog::OnInitDialog();
    EnableHeadEdits();
    return true;
}

void CImportantSetupDlg::EnableHeadEdits()
{
    // IsHeadPresent applies to the twelve-head build, so with one head per colour the edits stay
    // as they are.
    if (m_pView == nullptr || ActiveModel().maxHeadsPerColour == 1)
        return;
    const CLayout& l = Layout();
    for (int h = 0; h < HeadEdits(); ++h) {
        const bool present = CHeadControlDlg::IsHeadPresent(h);
        m_pView->EnableControl(l.x[h], present);
        m_pView->EnableControl(l.biComp[h], present);
    }
}

void CImportantSetupDlg::OnOK()
{
    // Saving is left to OnOkButton, so pressing Enter in an edit cannot close the dialog.
    if (m_pView != nullptr)
        m_pView->NextControl();
}

void CImportantSetupDlg::OnOkButton()
{
    if (!UpdateData(true))
        return;
    if (ActiveModel().checksHeadOrder) {
        const auto& x = m_geometry.x;
        // Equal neighbours pass: 0, 240, 240, 500 is accepted, while 0, 240, 239, 500 is refused
        // and the dialog stays open.
        if (!(x[0] <= x[1] && x[1] <= x[2] && x[2] <= x[3])) {
            DriverReportError(drivererror::kErrorParameter);
            return;
        }
    }
    // Declining returns before anything is stored, and the dialog stays open with the edits
    // intact.
    if (!DriverUi().AskYesNo(LoadString(drivererror::kChangeWarning), drivererror::kChangeWarning))
        return;
    EndDialog(kIdOk);
    // The members already hold the edits from the UpdateData above, so copying them after
    // EndDialog needs no controls. m_nFeedComp is not among the values copied; whoever opened the
    // dialog has to fetch it.
    ToSettings(theDriverSettings);
    theDriverSettings.SaveSystem();
}

void CImportantSetupDlg::OnDownload()
{
    // The refresh at the end rewrites the controls from the members, so edits not taken over here
    // first would be lost.
    if (!UpdateData(true))
        return;
    Exchange([this](CPrinterPort& port) { ReadHeadGeometry(port, m_geometry); });
    // Runs after a failed read too, and then shows the unchanged geometry again.
    UpdateData(false);
}

void CImportantSetupDlg::OnUpload()
{
    if (!UpdateData(true))
        return;
    // A value the packets cannot carry would reach the printer wrapped.
    if (!HeadGeometryFits(m_geometry)) {
        DriverReportError(drivererror::kErrorParameter);
        return;
    }
    Exchange([this](CPrinterPort& port) { WriteHeadGeometry(port, m_geometry); });
}

void CImportantSetupDlg::OnFeedSpin(int delta)
{
    // Fetches the typed number first, so that the step starts from what the edit shows.
    UpdateData(true);
    m_nFeedComp += delta <= 0 ? 1 : -1;
    UpdateData(false);
}

void CImportantSetupDlg::OnVoltageCurve()
{
    CHeadControlDlg dialog;
    dialog.DoModal();
}

} // namespace corvale
