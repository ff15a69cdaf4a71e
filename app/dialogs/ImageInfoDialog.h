// Image Information (template 242): the attributes of a layer, one static text each.
#pragma once

#include <QDialog>

namespace corvale {

class CRasterImage;

class CImageInfoDialog : public QDialog {
    Q_OBJECT
public:
    // The texts of the layer; all empty without one.
    CImageInfoDialog(QWidget* parent, const CRasterImage* image);

    QString Text(int controlId) const;
};

} // namespace corvale
