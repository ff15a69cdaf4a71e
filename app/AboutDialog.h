// The About box (template 100): the program's icon, its version, and five
// lines of system information, each a static control named by its id.
#pragma once

#include <QDialog>

#include "app/AboutInfo.h"

class QLabel;

namespace corvale {

class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    // The lines are made from values, read from this machine by default.
    explicit CAboutDialog(QWidget* parent, const AboutSystemValues& values = ReadAboutSystemValues());

    QString Line(int controlId) const;

private:
    QLabel* AddLine(int controlId, const std::string& text);
};

} // namespace corvale
