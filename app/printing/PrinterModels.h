// The printer models of the Printer menu, in menu order, and the driver
// library each one prints through.
#pragma once

#include <array>
#include <string>

#include "resources/app/AppCommands.h"

namespace corvale {

struct PrinterModelRow {
    int commandId;          // the menu item's command; its prompt is the string of this id
    const char* menuText;
    const char* libraryDll; // the library's name in the model table
};

constexpr int kPrinterModelCount = 18;

// Index i is model i. The command ids are not a range: 20049, 20052 and 20057
// belong to no model, and 20062 is the About button. The same menu texts in
// both languages.
constexpr std::array<PrinterModelRow, kPrinterModelCount> kPrinterModels = {{
    {ID_PRINTER_QXR710, "QXR710/QXR920", "QXR580.dll"},
    {ID_PRINTER_QXR580II, "QXR580II", "R710A.dll"},
    {ID_PRINTER_QXR710II, "QXR710II", "R710A.dll"},
    {ID_PRINTER_QXR860II, "QXR860II", "R920A.dll"},
    {ID_PRINTER_QXR920II, "QXR920II/QX-V410B", "R920A.dll"},
    {ID_PRINTER_QXR990, "QXR990", "R920A.dll"},
    {ID_PRINTER_QXR730SL, "QXR730SL", "R710SL.dll"},
    {ID_PRINTER_R920A, "R920A", "R920A.dll"},
    {ID_PRINTER_R710SL, "R710SL", "R710SL.dll"},
    {ID_PRINTER_QXR540, "QXR540", "R710A126.dll"},
    {ID_PRINTER_QXR920C, "QXR920C/QXR990C", "R920A126.dll"},
    {ID_PRINTER_QXR920SL, "QXR920SL/QXR990SL", "R920SL.dll"},
    {ID_PRINTER_QXR730LQ, "QXR730LQ", "R710LQ.dll"},
    {ID_PRINTER_QXR990LQ, "QXR990LQ", "R920LQ.dll"},
    {ID_PRINTER_QXV410C, "QX-V410C/QX-R920C+", "V410C.dll"},
    {ID_PRINTER_QXV220C, "QX-V220C/QX-V250C", "V250C.dll"},
    {ID_PRINTER_XQR860C, "XQ-R860C/QX-V470C", "V470C.dll"},
    {ID_PRINTER_QXV690C, "QX-V690C", "V690C.dll"},
}};

// The model whose menu command is commandId; -1 for any other id.
int PrinterModelOfCommand(int commandId);
// The file the model's library is built as on this system ("R920A.dll" is
// "R920A.so"); empty for an index outside 0 to 17.
std::string PrinterLibraryFile(int model);

} // namespace corvale
