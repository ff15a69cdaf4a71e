// The failure wrapper of the task exports: whatever an operation raises is
// shown as one message, the task is ended and the export's failure value
// returned, so nothing thrown crosses to the caller.
#pragma once

#include "driver/DriverReport.h"
#include "driver/PrintTask.h"
#include "platform/Exceptions.h"

#include <new>

namespace corvale {

// Shows the failure being handled; call only inside a catch block.
inline void ReportCurrentFailure()
{
    try {
        throw;
    } catch (const CMemoryException& e) {
        DriverReportException(e);
    } catch (const std::bad_alloc&) {
        DriverReportException(CMemoryException());
    } catch (const CFileException& e) {
        DriverReportException(e);
    } catch (int code) {
        DriverReportError(code);
    } catch (...) {
        DriverReportSystemError();
    }
}

// Ends the task after a failure; a failure of the ending is shown too.
inline void EndTaskAfterFailure()
{
    try {
        thePrintTask.EndAfterFailure();
    } catch (...) {
        ReportCurrentFailure();
    }
}

// The operation's answer, or `failure` once the failure is shown and the
// task ended.
template <class F> int GuardedTask(F&& operation, int failure)
{
    try {
        return operation();
    } catch (...) {
        ReportCurrentFailure();
    }
    EndTaskAfterFailure();
    return failure;
}

} // namespace corvale
