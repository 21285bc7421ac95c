#pragma once

// Answers for Qt's own file dialog when the modal driver meets it: the text typed into its name
// field, then its accept button pressed, as a user would.

#include "ViewTest.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace QuandorTest {

inline ModalDriver::Action answerWith(const QString& text, const QString& button)
{
    return [text, button](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(text);
        ModalDriver::clickButton(dialog, button);
    };
}

inline ModalDriver::Action cancel()
{
    return [](QWidget* dialog) { ModalDriver::clickButton(dialog, "Cancel"); };
}

} // namespace QuandorTest
