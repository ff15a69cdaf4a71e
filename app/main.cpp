#include <string>
#include <vector>

#include "app/CorvaleApplication.h"
#include "app/MainFrame.h"
#include "app/MirelApp.h"
#include "app/QtEngineHost.h"

using namespace corvale;

int main(int argc, char** argv)
{
    // theApp exists already (a global); the Qt application comes next and
    // takes its own options (-platform, -display) from the command line.
    CCorvaleApplication application(argc, argv);
    CQtEngineHost host;
    host.Install();

    std::vector<std::string> arguments;
    const QStringList list = CCorvaleApplication::arguments();
    for (qsizetype i = 1; i < list.size(); ++i)
        arguments.push_back(list[i].toStdString());
    theApp.SetCommandLine(std::move(arguments));

    // Closing the main window, the last one, ends the message loop.
    if (theApp.InitInstance())
        CCorvaleApplication::exec();
    delete theApp.m_pMainWnd;
    const int status = theApp.ExitInstance();
    host.Uninstall();
    return status;
}
