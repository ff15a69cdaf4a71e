// The head parameter banks and temperature sensors of the printer's heads:
// a whole bank read or written, or every sensor read, over the USB device or,
// without it, the serial command channel alone.
#pragma once

namespace corvale {

enum EHeadBankOp { kWriteBank = 0, kReadBank = 1, kReadTemperatures = 2 };

// 0 done; -1 an unknown operation; -2 a bank outside the build's range, a
// null buffer (both without a message) or a failure of the exchange, which
// has been shown. Opens its own ports and closes them before it returns.
int HeadBankCommand(int op, int bank, unsigned char* buffer);

} // namespace corvale
