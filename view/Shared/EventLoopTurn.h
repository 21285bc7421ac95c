#pragma once

#include <QElapsedTimer>

namespace Velmora {

// Long work on the interface thread calls due() between its steps: once the period has passed
// since the last turn, pending events other than user input (paints, timers) are handled, so the
// window stays drawn while the user cannot start anything new meanwhile.
class EventLoopTurn {
public:
    explicit EventLoopTurn(int periodMilli = 100);

    // True when events were handled; the caller then checks that its own state still holds.
    bool due();

    // Waits the given time on a precise timer in a local event loop that handles no user input:
    // the windows keep painting and timers keep running, yet nothing new can be started meanwhile.
    static void pause(int milli);

private:
    QElapsedTimer m_clock;
    int m_period;
};

} // namespace Velmora
