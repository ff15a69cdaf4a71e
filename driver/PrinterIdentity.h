// The identification exchange (command 0x87) that both the print task and
// the head-bank exchange begin with.
#pragma once

namespace corvale {

class CPrinterPort;

// Sends 0x87 and checks the reply against the active build's accepted
// printers; the printer type of the match. Raises 6 when the command is not
// accepted and 10 for a printer this build does not drive.
int IdentifyPrinter(CPrinterPort& port);

} // namespace corvale
