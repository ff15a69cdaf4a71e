/*
 * Runs a dialog through its attached view: members fill the controls at the start, and OK ends the
 * run only if the exchange back succeeds.
 */
#include "driver/DriverDialog.h"

#include "driver/DriverUi.h"

namespace corvale {

int CDriverDialog::DoModal()
{
    return DriverUi().DoModal(*this);
}

bool CDriverDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDriverDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(kIdOk);
}

void CDriverDialog::OnCancel()
{
    EndDialog(kIdCancel);
}

bool CDriverDialog::UpdateData(bool save)
{
    // Without a view this counts as failure, so OnOK does nothing.
    if (m_pView == nullptr)
        return false;
    CDataExchange dx(*m_pView, save);
    DoDataExchange(dx);
    return dx.Succeeded();
}

void CDriverDialog::EndDialog(int result)
{
    if (m_pView != nullptr)
        m_pView->EndDialog(result);
}

} // namespace corvale
