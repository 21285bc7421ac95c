#pragma once

// A window's tool buttons driven as their user drives them: an entry of a button's menu (or of one
// of its submenus) triggered, and the dialog it opens answered by typing and choosing in order.

#include "Capture.h"
#include "ViewTest.h"

#include "Shared/ComboStringList.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

namespace QuandorTest {

// The menu's entry with that text or, given sub, the entry sub of its submenu `text`; null when
// there is none.
inline QAction* menuAction(QMenu* menu, const QString& text, const QString& sub = {})
{
    for (QAction* a : menu->actions()) {
        if (!sub.isEmpty() && a->menu() && a->text() == text)
            return menuAction(a->menu(), sub);
        if (sub.isEmpty() && a->text() == text)
            return a;
    }
    return nullptr;
}

// The entry of the button's menu triggered, what it printed captured; a failure of the test where
// there is none.
inline Captured triggerEntry(QPushButton* button, const QString& text, const QString& sub = {})
{
    QAction* a = button->menu() ? menuAction(button->menu(), text, sub) : nullptr;
    if (!a) {
        ADD_FAILURE() << "no entry " << text.toStdString() << (sub.isEmpty() ? "" : " > " + sub.toStdString());
        return Captured{};
    }
    return capture([&] { a->trigger(); });
}

// Types into the dialog's line edits in order, picks combo texts in order, presses OK.
inline ModalDriver::Action answerDialog(const QStringList& edits, const QStringList& combos = {})
{
    return [edits, combos](QWidget* d) {
        const auto e = d->findChildren<QLineEdit*>();
        for (int i = 0; i < edits.size() && i < e.size(); ++i)
            e[i]->setText(edits[i]);
        const auto c = d->findChildren<Velmora::ComboStringList*>();
        for (int i = 0; i < combos.size() && i < c.size(); ++i)
            c[i]->tryToSelect(combos[i]);
        ModalDriver::clickButton(d, "OK");
    };
}

} // namespace QuandorTest
