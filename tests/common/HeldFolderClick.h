#pragma once

// A window's box that reads a model folder another run holds (a child of PickWriteHolder.h that
// said it holds the folder and lets go once told), clicked as its user clicks it: the click is to
// be back at once, asking for no lock, and the reading to follow once the holder has let go,
// without a new click. Beside it, a holder of a folder of its own and the kernel's word that a
// lock of it waits.

#include "Capture.h"
#include "LockWaiters.h"
#include "SteppedChild.h"
#include "ViewTest.h"

#include "Shared/Base/FolderLock.h"

#include <QPoint>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <poll.h>

namespace QuandorTest {

// Another run holding a folder as a job holds its model for its whole run: it says 'L' once it
// holds it and lets go when told, or after 30 s on its own (status 3), which only a window that
// waits for the folder in its click leaves it to.
inline std::function<int(const SteppedChild::Side&)> holdingUntilTold(const std::string& folder)
{
    return [folder](const SteppedChild::Side& side) {
        Velmora::FolderLock lock(folder);
        side.say(lock.exclusive() ? 'L' : 'n');
        pollfd word{side.hearFd, POLLIN, 0};
        return ::poll(&word, 1, 30000) == 1 ? 0 : 3;
    };
}

// Whether a request for the folder's lock waits, in the kernel's list of its waiters.
inline bool lockWaitedFor(const std::string& folder)
{
    for (const LockLine& l : locksOn(folder + "/" + Velmora::FolderLock::FileName))
        if (l.waiting)
            return true;
    return false;
}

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
