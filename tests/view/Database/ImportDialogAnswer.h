#pragma once

// Answers an import dialog of the ASCII-import database: the target column, then the source
// table and its three columns, then OK.

#include "ViewTest.h"

#include "Shared/ComboStringList.h"

#include <QLineEdit>
#include <QStringList>

#include <gtest/gtest.h>

namespace QuandorTest {

inline ModalDriver::Action chooseImportColumns(const QString& target, const QStringList& picks)
{
    return [target, picks](QWidget* dialog) {
        dialog->findChildren<QLineEdit*>()[0]->setText(target);
        const auto combos = dialog->findChildren<Velmora::ComboStringList*>();
        ASSERT_EQ(combos.size(), 4);
        combos[0]->tryToSelect(picks[0]);
        emit combos[0]->currentChanged();
        for (int i = 1; i < 4; ++i)
            combos[i]->tryToSelect(picks[i]);
        ModalDriver::clickButton(dialog, "OK");
    };
}

} // namespace QuandorTest
