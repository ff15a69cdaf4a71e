// File > Print Setup: the printer model's library shows its own setup dialog
// and keeps its settings in its INI file, where the next print job finds them.
#pragma once

namespace corvale {

// Loads the model's library (freeing the one loaded) and leaves it loaded;
// every failure is reported.
void RunPrintSetup(int printerModel);

} // namespace corvale
