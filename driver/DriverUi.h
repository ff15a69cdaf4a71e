// How a driver library shows its messages. The library's message boxes are
// system-modal with an OK button; without a desktop they go to standard error
// and, when QEL_MESSAGE_LOG names a file, one line each to that file.
#pragma once

#include <string>

namespace corvale {

class IDriverUi {
public:
    virtual ~IDriverUi() = default;
    // Returns once the user has seen the message.
    virtual void ShowMessage(const std::string& text, int helpContext) = 0;
};

class CHeadlessDriverUi : public IDriverUi {
public:
    // "<help context>\t<text>" per message.
    void ShowMessage(const std::string& text, int helpContext) override;
};

// The UI in use: the headless one unless another was set; null restores it.
IDriverUi& DriverUi();
void SetDriverUi(IDriverUi* ui);

} // namespace corvale
