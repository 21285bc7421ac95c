#pragma once

// For the steps of a window test where no edit is to be refused: every message of a refused edit
// (ModelEditSave's, or another whose title or text holds the words given) that comes while the
// object lives is closed and its words kept, and the test checks that none came.

#include "ViewTest.h"

#include "Shared/ModelEditSave.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace QuandorTest {

struct NoRefusal {
    QTimer timer;
    std::vector<QString> met;
    explicit NoRefusal(const QString& words = Velmora::ModelEditSave::Title)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, words] {
            QWidget* w = QApplication::activeModalWidget();
            if (w && w->isVisible() && ModalDriver::titleOrText(w).contains(words)) {
                met.push_back(ModalDriver::titleOrText(w));
                w->close();
            }
        });
        timer.start(20);
    }
};

} // namespace QuandorTest
