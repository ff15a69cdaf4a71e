// The printer models of the Printer menu, in menu order, and the driver
// library each one prints through.
#pragma once

#include <array>
#include <string>

namespace corvale {

struct PrinterModelRow {
    int commandId;          // the menu item's command; its prompt is the string of this id
    const char* menuText;   // the same in both languages
    const char* libraryDll; // the library's name in the model table
};

constexpr int kPrinterModelCount = 18;

// Index i is model i. The command ids are not a range: 20049, 20052 and 20057
// belong to no model, and 20062 is the About button.
constexpr std::array<PrinterModelRow, kPrinterModelCount> kPrinterModels = {{
    {20059, "QXR710/QXR920", "QXR580.dll"},
    {20051, "QXR580II", "R710A.dll"},
    {20053, "QXR710II", "R710A.dll"},
    {20054, "QXR860II", "R920A.dll"},
    {20055, "QXR920II/QX-V410B", "R920A.dll"},
    {20056, "QXR990", "R920A.dll"},
    {20058, "QXR730SL", "R710SL.dll"},
    {20050, "R920A", "R920A.dll"},
    {20048, "R710SL", "R710SL.dll"},
    {20060, "QXR540", "R710A126.dll"},
    {20061, "QXR920C/QXR990C", "R920A126.dll"},
    {20063, "QXR920SL/QXR990SL", "R920SL.dll"},
    {20064, "QXR730LQ", "R710LQ.dll"},
    {20065, "QXR990LQ", "R920LQ.dll"},
    {20066, "QX-V410C/QX-R920C+", "V410C.dll"},
    {20067, "QX-V220C/QX-V250C", "V250C.dll"},
    {20068, "XQ-R860C/QX-V470C", "V470C.dll"},
    {20069, "QX-V690C", "V690C.dll"},
}};

// The model whose menu command is commandId; -1 for any other id.
int PrinterModelOfCommand(int commandId);
// The file the model's library is built as on this system ("R920A.dll" is
// "R920A.so"); empty for an index outside 0 to 17.
std::string PrinterLibraryFile(int model);

} // namespace corvale
