// Libraries built with the dialogs show their messages and dialogs in Qt
// whenever the calling thread runs a QApplication. The interface holds no
// Qt object; it is taken out again before the library is unmapped.
#include "driver/dialogs/QtDriverUi.h"

namespace {

struct CQtUiEntry {
    CQtUiEntry() { corvale::SetDriverUi(&ui); }
    ~CQtUiEntry() { corvale::SetDriverUi(nullptr); }
    corvale::CQtDriverUi ui;
} theQtUiEntry;

} // namespace
