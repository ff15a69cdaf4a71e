// The program's QApplication: an exception that escapes an event handler ends
// in the application object's last-chance handler instead of unwinding Qt.
#pragma once

#include <QApplication>

namespace corvale {

class CCorvaleApplication : public QApplication {
    Q_OBJECT
public:
    CCorvaleApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace corvale
