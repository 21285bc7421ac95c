#pragma once

// Controls of a form found as a user finds them: by the label in column 0 of a grid row.

#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace QuandorTest {

// The control in column 1 of the grid row whose label has this text (null, and a failure, when
// no such label exists).
inline QWidget* beside(QWidget* dialog, const QString& label)
{
    for (auto* l : dialog->findChildren<QLabel*>()) {
        if (l->text() != label)
            continue;
        auto* grid = qobject_cast<QGridLayout*>(l->parentWidget()->layout());
        if (!grid)
            continue;
        int row = 0, col = 0, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(l), &row, &col, &rs, &cs);
        if (auto* item = grid->itemAtPosition(row, 1))
            return item->widget();
    }
    ADD_FAILURE() << "no field " << label.toStdString();
    return nullptr;
}

// The same control as a W (null, and a failure, when it is another kind).
template <class W> W* field(QWidget* form, const QString& label)
{
    auto* w = qobject_cast<W*>(beside(form, label));
    if (!w)
        ADD_FAILURE() << "field " << label.toStdString() << " is not of the kind asked for";
    return w;
}

} // namespace QuandorTest
