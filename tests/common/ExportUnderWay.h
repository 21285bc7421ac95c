#pragma once

// A window's export on a worker as its user meets it while it runs: asked for through its menu
// entry (its dialog and its end's box answered by the test's driver, one box before the end), its
// worker held at its start, and meanwhile the window greyed with its progress line saying what it
// does, the interface thread answering a click on another window and a timer, the file not there
// yet, and an edit of the model made, which the export, asked for before it, must not hold. Then
// the worker goes on and the end's box comes. The interface thread's largest stall over all of it
// is measured, and the host is grabbed as the user saw it meanwhile.

#include "Capture.h"
#include "ViewTest.h"
#include "WorkerLatch.h"

#include <QAction>
#include <QImage>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace QuandorTest {

struct ExportUnderWay {
    qint64 stall = -1;
    QImage picture;
};

inline ExportUnderWay exportUnderWay(QAction* entry, ModalDriver& driver, QWidget* window, QProgressBar* line,
                                     const std::string& lineText, QWidget* host, const std::string& pictureName,
                                     const std::string& file, const std::function<void()>& edit)
{
    ExportUnderWay seen;
    QPushButton elsewhere("Elsewhere");
    int clicks = 0;
    QObject::connect(&elsewhere, &QPushButton::clicked, [&] { ++clicks; });
    elsewhere.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&elsewhere));
    WorkerLatch latch;
    StallMeter meter;
    seen.stall = meter.measure([&] {
        capture([&] { entry->trigger(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
        EXPECT_EQ(driver.answered(), 1);
        EXPECT_FALSE(window->isEnabled());
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text().toStdString(), lineText);
        QTest::mouseClick(&elsewhere, Qt::LeftButton);
        bool ticked = false;
        QTimer::singleShot(0, [&] { ticked = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticked; }, 10000));
        EXPECT_EQ(clicks, 1);
        seen.picture = showAndGrab(host, pictureName);
        EXPECT_FALSE(std::filesystem::exists(file));
        edit();
        latch.open();
        capture([&] { ASSERT_TRUE(QTest::qWaitFor([&] { return driver.answered() == 2; }, 120000)); });
    });
    return seen;
}

} // namespace QuandorTest
