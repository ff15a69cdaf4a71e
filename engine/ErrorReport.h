// The error reporters: one message box for what a command's work raised.
#pragma once

#include "platform/Exceptions.h"

namespace corvale {

void ReportSystemError();
void ReportError(int id);
void ReportException(const CException& exception);
void ReportOutOfMemory(const CMemoryException& exception);
void ReportFileException(const CFileException& exception);

// Runs a command's work inside the guard every handler uses: memory, file,
// other CException (unless withGeneric is false), int id, anything else;
// each reported once. Answers true when the work finished.
template <class Work> bool RunGuarded(Work&& work, bool withGeneric = true);

} // namespace corvale

#include "engine/ErrorReport.inl"
