/*
 * Searches the model table by menu command for a model index, and turns an index into a library
 * file name.
 */
#include "app/printing/PrinterModels.h"

namespace corvale {

int PrinterModelOfCommand(int commandId)
{
    for (int model = 0; model < kPrinterModelCount; ++model) {
        if (kPrinterModels[size_t(model)].commandId == commandId)
            return model;
    }
    return -1;
}

std::string PrinterLibraryFile(int model)
{
    if (model < 0 || model >= kPrinterModelCount)
        return {};
    std::string name = kPrinterModels[size_t(model)].libraryDll;
    // Cuts at the last dot: "R710A126.dll" becomes "R710A126.so".
    return name.substr(0, name.rfind('.')) + ".so";
}

} // namespace corvale
