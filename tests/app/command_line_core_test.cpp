// The command line: the print switches as exact tokens, a file name alone
// opening nothing, a leading slash starting a path.
#include <gtest/gtest.h>

#include "app/CommandLineInfo.h"

namespace corvale {
namespace {

TEST(CommandLine, Tokens)
{
    using S = CCommandLineInfo::ShellCommand;
    struct Case {
        std::vector<std::string> arguments;
        S command;
        std::string file, printer, driver, port;
    };
    const Case cases[] = {
        {{}, S::FileNothing, "", "", "", ""},
        {{"design.pcx"}, S::FileNothing, "design.pcx", "", "", ""},
        {{"/home/me/design.pcx"}, S::FileNothing, "/home/me/design.pcx", "", "", ""},
        {{"/p", "design.pcx"}, S::FilePrint, "design.pcx", "", "", ""},
        {{"-p", "design.pcx"}, S::FilePrint, "design.pcx", "", "", ""},
        {{"/P", "design.pcx"}, S::FilePrint, "design.pcx", "", "", ""},
        {{"/pt", "a.pcx", "Office", "ps", "lp0"}, S::FilePrintTo, "a.pcx", "Office", "ps", "lp0"},
        {{"-PT", "a.pcx", "Office"}, S::FilePrintTo, "a.pcx", "Office", "", ""},
        // Near misses are no switches: a path, or a framework switch of no meaning here.
        {{"/pa", "x.bmp"}, S::FileNothing, "/pa", "", "", ""},
        {{"/p/x.bmp"}, S::FileNothing, "/p/x.bmp", "", "", ""},
        {{"-nologo", "x.bmp"}, S::FileNothing, "x.bmp", "", "", ""},
        {{"/"}, S::FileNothing, "/", "", "", ""},
        // Extra names without /pt are ignored.
        {{"a.pcx", "b.pcx"}, S::FileNothing, "a.pcx", "", "", ""},
    };
    for (const Case& c : cases) {
        CCommandLineInfo info;
        info.ParseCommandLine(c.arguments);
        std::string line;
        for (const std::string& a : c.arguments)
            line += a + " ";
        SCOPED_TRACE(line);
        EXPECT_EQ(info.m_nShellCommand, c.command);
        EXPECT_EQ(info.m_strFileName, c.file);
        EXPECT_EQ(info.m_strPrinterName, c.printer);
        EXPECT_EQ(info.m_strDriverName, c.driver);
        EXPECT_EQ(info.m_strPortName, c.port);
    }
}

} // namespace
} // namespace corvale
