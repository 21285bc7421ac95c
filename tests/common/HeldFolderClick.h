#pragma once

// A window's box that reads a model folder another run holds (a child of PickWriteHolder.h that
// said it holds the folder and lets go once told), clicked as its user clicks it: the click is to
// be back at once, asking for no lock, and the reading to follow once the holder has let go,
// without a new click.

#include "Capture.h"
#include "SteppedChild.h"
#include "ViewTest.h"

#include <QPoint>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace QuandorTest {

// The user's click at the box's mark: the interface thread's longest stall meanwhile (ms), and
// what the click printed.
struct HeldClick {
    qint64 stall = 0;
    Captured said;
};

inline HeldClick clickWhileHeld(QWidget* box)
{
    HeldClick click;
    StallMeter meter;
    click.said = capture([&] {
        click.stall = meter.measure([&] { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 8)); });
    });
    return click;
}

// The holder told to let go and its end (0, else the test fails saying `waited`), then the wait
// (20 s at most) until `read` holds: whether it came, and what was printed meanwhile.
struct AfterLetGo {
    bool came = false;
    Captured said;
};

inline AfterLetGo letGoAndWaitFor(SteppedChild& holder, const std::string& waited, const std::function<bool()>& read)
{
    holder.tell();
    EXPECT_EQ(holder.wait(), 0) << waited;
    AfterLetGo after;
    after.said = capture([&] { after.came = QTest::qWaitFor(read, 20000); });
    return after;
}

} // namespace QuandorTest
