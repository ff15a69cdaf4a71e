// The string table of a driver library: its error messages 1 to 19 and the
// head-control dialog's file messages.
#pragma once

namespace corvale {

// Registers the table of the active build (codes 18 and 19 differ).
void RegisterDriverStrings();

} // namespace corvale
