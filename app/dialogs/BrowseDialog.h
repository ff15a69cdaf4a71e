// The Browse dialog: every design of the folder with its thumbnail, its
// information line and its (shortened) name, in columns; a double click,
// Enter or OK picks one.
#pragma once

#include <QDialog>
#include <QPoint>

#include "app/dialogs/BrowseList.h"

class QKeyEvent;
class QListView;
class QPainter;

namespace corvale {

class CBrowseDialog : public QDialog {
    Q_OBJECT
public:
    // The list is borrowed and must outlive the dialog.
    explicit CBrowseDialog(const CBrowseList& list, QWidget* parent = nullptr);

    // The picked item once accepted, else -1.
    int m_nSelected = -1;

    // One cell: the largest thumbnail plus the margins and two lines of text.
    QSize CellSize() const;
    QListView* List() const { return m_pList; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void OnDoubleClick();

    const CBrowseList& m_list;
    QListView* m_pList = nullptr;
};

// Draws one item of the Browse list into a cell whose top left is origin.
void DrawBrowseItem(QPainter& painter, const QPoint& origin, const CBrowseList& list, int index, bool selected);

} // namespace corvale
