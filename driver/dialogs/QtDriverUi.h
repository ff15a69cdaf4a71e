// The driver's user interface in Qt, used while the calling thread runs the
// host's QApplication; on any other thread, or in a host without one, the
// headless interface answers. Holds no Qt object between calls: every
// message box and dialog lives for one call only.
#pragma once

#include "driver/DriverUi.h"

namespace corvale {

class CQtDriverUi : public IDriverUi {
public:
    void ShowMessage(const std::string& text, int helpContext) override;
    bool AskYesNo(const std::string& text, int helpContext) override;
    int DoModal(CDriverDialog& dialog) override;
    bool ChooseFile(const CFileChoice& choice, std::string& path) override;
    void SetWaitCursor(bool on) override;

private:
    CHeadlessDriverUi m_headless;
    int m_nWaitCursors = 0;
};

} // namespace corvale
