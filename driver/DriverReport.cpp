/*
 * Turns an error code or an exception into one message, falling back to more general text when the
 * specific text is empty.
 */
#include "driver/DriverReport.h"

#include "driver/DriverErrors.h"
#include "driver/DriverUi.h"
#include "platform/Exceptions.h"
#include "platform/StringTable.h"

#include <string>

namespace corvale {

void DriverReportError(int code)
{
    std::string text = LoadString(code);
    if (text.empty())
        text = LoadString(drivererror::kSystem);
    DriverUi().ShowMessage(text, code);
}

void DriverReportSystemError()
{
    DriverReportError(drivererror::kSystem);
}

void DriverReportException(const CException& e)
{
    std::string text;
    // An exception's own text wins over the fallbacks. It has no string id, so it is shown with
    // code 0.
    if (e.GetErrorMessage(text) && !text.empty()) {
        DriverUi().ShowMessage(text, 0);
        return;
    }
    if (dynamic_cast<const CMemoryException*>(&e) != nullptr) {
        DriverUi().ShowMessage(CurrentLanguage() == Language::Chinese ? "内存不足。" : "Out of memory.", 0);
        return;
    }
    DriverReportSystemError();
}

} // namespace corvale
