/*
 * Walks through the widgets inside a page and makes each data-entry control editable or not,
 * picking one of two flags of the record state by the control's tag.
 */
#include "services/ui/recordguard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QWidget>

namespace trovix::services::ui {

namespace {

// A control without the property gives a failed conversion and counts as 0. Tag 9 stays 9, 10 and
// 999 become 0, and 1000 stays 1000.
int tagOf(const QWidget *w)
{
    bool ok = false;
    const int tag = w->property("tag").toInt(&ok);
    if (!ok || (tag >= 10 && tag <= 999))
        return 0;
    return tag;
}

} // namespace

void applyRecordEditGuard(QWidget *page, const RecordEditState &state)
{
    if (!page)
        return;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        const bool editable = tagOf(w) == 9 ? state.tag9Editable : state.editable;
        // Tested before the general item view below, which a table view also is. The grid loses
        // its editing but stays enabled, so it can still be scrolled.
        if (auto *grid = qobject_cast<QTableView *>(w)) {
            grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // The line edit inside a spin box or combo box follows its owner.
            if (!qobject_cast<QAbstractSpinBox *>(w->parentWidget()) && !qobject_cast<QComboBox *>(w->parentWidget()))
                edit->setReadOnly(!editable);
        } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
            spin->setReadOnly(!editable);
        } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
            text->setReadOnly(!editable);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            plain->setReadOnly(!editable);
        } else if (qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)
                   || qobject_cast<QAbstractSlider *>(w)) {
            // These controls offer no read-only mode, so they are disabled instead.
            w->setEnabled(editable);
        } else if (auto *list = qobject_cast<QAbstractItemView *>(w)) {
            // A list directly inside a combo box is left alone, because the combo box itself is
            // switched.
            if (!qobject_cast<QComboBox *>(w->parentWidget()))
                list->setEnabled(editable);
        }
    }
}

} // namespace trovix::services::ui
