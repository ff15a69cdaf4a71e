// The system's printers as the print dialog and the print commands see them: their names, the
// default one, and a QPrinter set up for one. The program uses the printers the system's print
// service knows; tests install printers of their own (PDF files) in the same way as the services.
#pragma once

#include <string>
#include <vector>

class QPrinter;

namespace corvale {

class ISystemPrinters {
public:
    virtual ~ISystemPrinters() = default;
    virtual std::vector<std::string> PrinterNames() = 0;
    // Empty when no printer is installed.
    virtual std::string DefaultPrinterName() = 0;
    // Points the printer at the named one; false when there is no such printer.
    virtual bool SelectPrinter(QPrinter& printer, const std::string& name) = 0;
};

// The printers in use: the system's until others are set (null restores them).
ISystemPrinters& SystemPrinters();
void SetSystemPrinters(ISystemPrinters* printers);

} // namespace corvale
