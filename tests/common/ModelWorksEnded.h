#pragma once

// Runs the event loop until every model work of the program has ended and its end has reached its
// window (bounded, so that a work that never ends fails the test rather than hangs it).

#include "Shared/ModelWork.h"
#include "Shared/WorkerRun.h"

#include <QtTest>

namespace QuandorTest {

inline bool worksEnded(int boundMs = 60000)
{
    return QTest::qWaitFor([] { return Velmora::ModelWork::idle() && Velmora::WorkerRun::running() == 0; }, boundMs);
}

} // namespace QuandorTest
