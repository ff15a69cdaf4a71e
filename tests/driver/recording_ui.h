// A driver user interface that records the messages shown, for tests that
// drive the print task in-process.
#pragma once

#include "driver/DriverUi.h"

#include <string>
#include <vector>

namespace corvale::testing {

class CRecordingUi : public CHeadlessDriverUi {
public:
    // "<help context>\t<text>" per message.
    void ShowMessage(const std::string& text, int helpContext) override
    {
        shown.push_back(std::to_string(helpContext) + "\t" + text);
    }
    std::vector<std::string> shown;
};

} // namespace corvale::testing
