// The three error reporters of a driver library: each shows one message.
#pragma once

namespace corvale {

class CException;

// The library's string `code`, with help context `code`.
void DriverReportError(int code);
// "System Error" (9).
void DriverReportSystemError();
// The exception's own text; a memory exception without one shows the
// out-of-memory text; otherwise "System Error".
void DriverReportException(const CException& e);

} // namespace corvale
