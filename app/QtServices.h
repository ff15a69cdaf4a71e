// The services of a real session: Qt's message boxes and file dialog, the
// desktop's calculator, the display's bell.
#pragma once

#include "app/AppServices.h"

namespace corvale {

class CQtServices : public IAppServices {
public:
    int MessageBox(const std::string& text, unsigned type) override;
    int DoModal(QDialog& dialog) override;
    bool ChooseFile(FileDialogRequest& request) override;
    void StartCalculator() override;
    void Beep() override;
};

// The first calculator of the list found on PATH; empty when there is none.
std::string FindCalculator();

} // namespace corvale
