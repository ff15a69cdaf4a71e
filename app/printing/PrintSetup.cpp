/*
 * Calls QelDriverSet in the chosen model's library; a failed load or lookup throws its int inside
 * RunGuarded.
 */
#include "app/printing/PrintSetup.h"

#include "app/printing/DriverModule.h"
#include "driver/QelInterface.h"
#include "engine/ErrorReport.h"

namespace corvale {

void RunPrintSetup(int printerModel)
{
    RunGuarded([&] {
        theDriverModule.LoadModelLibrary(printerModel);
        theDriverModule.ResolveFunction<decltype(&QelDriverSet)>("QelDriverSet")();
    });
}

} // namespace corvale
