/*
 * Joins a dialog's logic to Qt widgets without either holding pointers to single controls: the
 * Make functions name each widget after its id, and the accessors look it up again by that name.
 * Run attaches the view to the logic, lets the logic initialise, runs the modal loop and detaches.
 * Clicks, Enter, Escape and closing go to the logic through Handle, and the logic ends the dialog
 * by calling EndDialog, whose result Run returns.
 */
#include "driver/dialogs/DialogView.h"

#include "driver/libraries/TaskGuard.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace corvale {

namespace {

// Creation and lookup must build the same name, so both go through here: id 12 gives "ctl12".
QString ObjectName(int id)
{
    return QStringLiteral("ctl%1").arg(id);
}

} // namespace

QString Localized(const char* english, const char* chinese)
{
    return QString::fromUtf8(CurrentLanguage() == Language::Chinese ? chinese : english);
}

CDialogView::CDialogView(CDriverDialog& logic, bool enterMovesFocus)
    : QDialog(nullptr), m_logic(logic), m_bEnterMovesFocus(enterMovesFocus)
{
    setWindowModality(Qt::ApplicationModal);
}

// Run has already detached when it returns; this covers a view destroyed without that, so the
// logic never keeps a pointer to a dead view.
CDialogView::~CDialogView()
{
    m_logic.Attach(nullptr);
}

int CDialogView::Run()
{
    // Attaching comes first, because OnInitDialog reaches its controls through the attached view.
    // If it throws, the failure is shown and the dialog still opens.
    m_logic.Attach(this);
    Handle([this] { m_logic.OnInitDialog(); });
    const int result = exec();
    m_logic.Attach(nullptr);
    return result;
}

QWidget* CDialogView::Control(int id) const
{
    // The search is recursive, so controls that a layout has moved into a group box are found too.
    // An unknown id gives null, which qobject_cast passes on, so one test in the accessors covers
    // both a missing control and one of another type.
    return findChild<QWidget*>(ObjectName(id));
}

QLineEdit* CDialogView::MakeEdit(int id, bool readOnly)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(ObjectName(id));
    edit->setReadOnly(readOnly);
    return edit;
}

QCheckBox* CDialogView::MakeCheck(int id, const QString& text)
{
    auto* check = new QCheckBox(text, this);
    check->setObjectName(ObjectName(id));
    return check;
}

QComboBox* CDialogView::MakeList(int id, const QStringList& items)
{
    auto* list = new QComboBox(this);
    list->setObjectName(ObjectName(id));
    list->addItems(items);
    return list;
}

QPushButton* CDialogView::MakeButton(int id, const QString& text)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(ObjectName(id));
    // QPushButton takes Enter only while it is default or auto-default. With both off the key
    // travels up to keyPressEvent and reaches OnOK.
    if (m_bEnterMovesFocus) {
        button->setAutoDefault(false);
        button->setDefault(false);
    } else {
        button->setAutoDefault(true);
        button->setDefault(id == kIdOk);
    }
    return button;
}

void CDialogView::Handle(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        ReportCurrentFailure();
    }
}

QPushButton* CDialogView::MakeCommand(int id, const QString& text, std::function<void()> handler)
{
    QPushButton* button = MakeButton(id, text);
    connect(button, &QPushButton::clicked, this, [this, handler] { Handle(handler); });
    return button;
}

QLabel* CDialogView::MakeLabel(int id, const QString& text)
{
    auto* label = new QLabel(text, this);
    // Id 0 marks a label the logic never addresses; it stays unnamed, so any number of labels may
    // use 0.
    if (id != 0)
        label->setObjectName(ObjectName(id));
    return label;
}

std::string CDialogView::GetText(int id) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id)))
        return edit->text().toStdString();
    if (auto* list = qobject_cast<QComboBox*>(Control(id)))
        return list->currentText().toStdString();
    return {};
}

void CDialogView::SetText(int id, const std::string& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id)))
        edit->setText(QString::fromStdString(text));
}

int CDialogView::GetCheck(int id) const
{
    auto* check = qobject_cast<QCheckBox*>(Control(id));
    return check != nullptr && check->isChecked() ? 1 : 0;
}

void CDialogView::SetCheck(int id, int state)
{
    // setChecked emits toggled but not clicked, so a handler connected to clicked does not run
    // when the logic sets the box.
    if (auto* check = qobject_cast<QCheckBox*>(Control(id)))
        check->setChecked(state != 0);
}

int CDialogView::GetCurSel(int id) const
{
    auto* list = qobject_cast<QComboBox*>(Control(id));
    return list != nullptr ? list->currentIndex() : -1;
}

void CDialogView::SetCurSel(int id, int index)
{
    // An index outside the list clears the selection: with three items, 3 becomes -1.
    if (auto* list = qobject_cast<QComboBox*>(Control(id)))
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

void CDialogView::SetFocus(int id)
{
    if (QWidget* control = Control(id))
        control->setFocus(Qt::OtherFocusReason);
}

void CDialogView::EnableControl(int id, bool enable)
{
    if (QWidget* control = Control(id))
        control->setEnabled(enable);
}

void CDialogView::ShowControl(int id, bool show)
{
    if (QWidget* control = Control(id))
        control->setVisible(show);
}

void CDialogView::SetListItems(int id, const std::vector<std::string>& items)
{
    auto* list = qobject_cast<QComboBox*>(Control(id));
    if (list == nullptr)
        return;
    list->clear();
    for (const std::string& item : items)
        list->addItem(QString::fromStdString(item));
    // Qt selects the first item added to an empty list, so the selection is cleared again here.
    list->setCurrentIndex(-1);
}

void CDialogView::EndDialog(int result)
{
    done(result);
}

void CDialogView::NextControl()
{
    focusNextChild();
}

void CDialogView::Invalidate()
{
    update();
}

void CDialogView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Handle([this] { m_logic.OnOK(); });
        return;
    case Qt::Key_Escape:
        Handle([this] { m_logic.OnCancel(); });
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// Closing the window also arrives here. The base version is not called, so the dialog stays open
// until the logic calls EndDialog.
void CDialogView::reject()
{
    Handle([this] { m_logic.OnCancel(); });
}

} // namespace corvale
