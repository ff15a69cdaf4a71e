/*
 * Sorts the arguments in one pass from left to right, each going to the first rule that fits.
 * Switches set the command, and other arguments fill the first empty field, so their order gives
 * them their meaning.
 */
#include "app/CommandLineInfo.h"

#include <strings.h>

namespace corvale {

namespace {

// The whole rest of the argument must match, in either case: "/P" is a switch, "/p/a.bmp" a path.
bool IsSwitch(const std::string& argument, const char* name)
{
    return argument.size() > 1 && (argument[0] == '/' || argument[0] == '-') &&
           strcasecmp(argument.c_str() + 1, name) == 0;
}

} // namespace

void CCommandLineInfo::ParseCommandLine(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (IsSwitch(argument, "p")) {
            m_nShellCommand = FilePrint;
        } else if (IsSwitch(argument, "pt")) {
            // Printer fields fill only after this token: "a.bmp /pt X" stores printer X, while
            // "a.bmp X /pt" drops X.
            m_nShellCommand = FilePrintTo;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // Other switches of the framework (and unknown ones) change nothing here.
        } else if (m_strFileName.empty()) {
            m_strFileName = argument;
        } else if (m_nShellCommand == FilePrintTo && m_strPrinterName.empty()) {
            m_strPrinterName = argument;
        } else if (m_nShellCommand == FilePrintTo && m_strDriverName.empty()) {
            m_strDriverName = argument;
        } else if (m_nShellCommand == FilePrintTo && m_strPortName.empty()) {
            m_strPortName = argument;
        }
    }
}

} // namespace corvale
