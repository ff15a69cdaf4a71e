/*
 * Runs Qt's event dispatch inside a catch-all, so exceptions of every type reach one handler.
 */
#include "app/CorvaleApplication.h"

#include "app/MirelApp.h"

namespace corvale {

CCorvaleApplication::CCorvaleApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool CCorvaleApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Must not return: this path gives notify no result.
        CMirelApp::TerminateHandler();
    }
}

} // namespace corvale
