/*
 * Answers printer queries through Qt's QPrinterInfo unless SetSystemPrinters has put another
 * object in place, which SystemPrinters then hands to every caller.
 */
#include "app/SystemPrinters.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace corvale {

namespace {

class CQtSystemPrinters : public ISystemPrinters {
public:
    std::vector<std::string> PrinterNames() override
    {
        std::vector<std::string> names;
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            names.push_back(name.toStdString());
        return names;
    }
    std::string DefaultPrinterName() override { return QPrinterInfo::defaultPrinterName().toStdString(); }
    bool SelectPrinter(QPrinter& printer, const std::string& name) override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
        // An unknown name leaves the printer untouched, since this check comes before the first
        // change to it.
        if (info.isNull())
            return false;
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(info.printerName());
        return printer.isValid();
    }
};

// Not owned: an object set here must outlive its use, or be replaced by null first.
ISystemPrinters* g_pPrinters = nullptr;

} // namespace

ISystemPrinters& SystemPrinters()
{
    static CQtSystemPrinters system;
    return g_pPrinters != nullptr ? *g_pPrinters : system;
}

void SetSystemPrinters(ISystemPrinters* printers)
{
    g_pPrinters = printers;
}

} // namespace corvale
