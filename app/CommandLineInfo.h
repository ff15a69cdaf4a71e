// The command line as the framework reads it: the print switches /p, -p, /pt
// and -pt as exact tokens, the first other argument as the file name and,
// after /pt, the printer, driver and port. A leading slash alone starts a path.
#pragma once

#include <string>
#include <vector>

namespace corvale {

class CCommandLineInfo {
public:
    enum ShellCommand { FileNew, FileOpen, FilePrint, FilePrintTo, FileNothing };

    // The program's rule: no default command, so nothing opens by itself.
    ShellCommand m_nShellCommand = FileNothing;
    std::string m_strFileName;
    std::string m_strPrinterName;
    std::string m_strDriverName;
    std::string m_strPortName;

    // Reads the arguments after the program's name.
    void ParseCommandLine(const std::vector<std::string>& arguments);
};

} // namespace corvale
