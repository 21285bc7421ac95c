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

private:
    QElapsedTimer m_clock;
    int m_period;
};

} // namespace Velmora
