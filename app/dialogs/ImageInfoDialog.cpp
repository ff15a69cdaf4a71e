/*
 * Shows the strings of ImageInfoTexts in a column of labels with an OK button below. The
 * constructor first makes one label per id in kImageInfoControls, named "ctl" plus the id, and
 * that name is how the texts and later Text find it.
 */
#include "app/dialogs/ImageInfoDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogs/ImageInfo.h"
#include "resources/app/AppStrings.h"

namespace corvale {

CImageInfoDialog::CImageInfoDialog(QWidget* parent, const CRasterImage* image) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg242"));
    setWindowTitle(QString::fromUtf8(Localized("Image Information", "图像信息")));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(this);
    auto* lines = new QVBoxLayout(group);
    for (int id : kImageInfoControls) {
        auto* label = new QLabel(group);
        label->setObjectName(QStringLiteral("ctl%1").arg(id));
        // Plain text keeps a layer name that contains markup characters from being rendered as
        // rich text.
        label->setTextFormat(Qt::PlainText);
        lines->addWidget(label);
    }
    layout->addWidget(group);
    // Each id returned must be among kImageInfoControls, because the label found is used at once.
    for (const auto& [id, text] : ImageInfoTexts(image))
        findChild<QLabel*>(QStringLiteral("ctl%1").arg(id))->setText(QString::fromStdString(text));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ctl1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// An id without a label gives an empty string.
QString CImageInfoDialog::Text(int controlId) const
{
    auto* label = findChild<QLabel*>(QStringLiteral("ctl%1").arg(controlId));
    return label != nullptr ? label->text() : QString();
}

} // namespace corvale
