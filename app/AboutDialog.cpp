/*
 * Builds a dialog whose grid has the icon in the left column and the version, the details and the
 * OK button stacked in the right one. FormatAboutLines turns the values into finished texts before
 * a label exists, and AddLine makes one label for each text. The name AddLine gives a label, "ctl"
 * plus the id, is the key by which Line finds it again, so both must build it alike.
 */
#include "app/AboutDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ToolBarArt.h"
#include "resources/app/AppStrings.h"

namespace corvale {

namespace {

constexpr int kIconSide = 32;

} // namespace

CAboutDialog::CAboutDialog(QWidget* parent, const AboutSystemValues& values) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg100"));
    setWindowTitle(QString::fromUtf8(Localized("About Lumo", "关于 Lumo")));
    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(kIconSide, kIconSide));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // Spans three rows, so the icon stands beside everything in column 1.
    layout->addWidget(icon, 0, 0, 3, 1);
    auto* version = new QLabel(QStringLiteral("Ver 4.42"), this);
    version->setObjectName(QStringLiteral("version"));
    layout->addWidget(version, 0, 1);

    const AboutLines lines = FormatAboutLines(values);
    auto* details = new QVBoxLayout;
    for (QLabel* label : {AddLine(115, lines.computer), AddLine(116, lines.user), AddLine(117, lines.cpu),
                          AddLine(1028, lines.memory), AddLine(1029, lines.disk)})
        details->addWidget(label);
    layout->addLayout(details, 1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ctl1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 2, 1);
}

QLabel* CAboutDialog::AddLine(int controlId, const std::string& text)
{
    auto* label = new QLabel(QString::fromStdString(text), this);
    label->setObjectName(QStringLiteral("ctl%1").arg(controlId));
    // Host and user names come from outside the program: as plain text, a "<" in them shows as it
    // is instead of starting markup.
    label->setTextFormat(Qt::PlainText);
    // The memory line aligns its values with tabs.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString CAboutDialog::Line(int controlId) const
{
    // Only labels match: the button is named "ctl1" too, yet Line(1) gives an empty string, as an
    // unknown id does.
    auto* label = findChild<QLabel*>(QStringLiteral("ctl%1").arg(controlId));
    return label != nullptr ? label->text() : QString();
}

} // namespace corvale
