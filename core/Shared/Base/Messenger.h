#pragma once

// The process-wide signal hub: objects of one process tell each other about pick-control changes
// and cursor positions through it. Whoever emits reaches the objects of the same process that
// connected, synchronously; nothing leaves the process.

#include <QObject>

namespace Velmora {

class Messenger : public QObject {
    Q_OBJECT
public:
    // Created without a parent on first use; it lives until the process exits.
    static Messenger* singleton()
    {
        static Messenger* instance = new Messenger();
        return instance;
    }

signals:
    void ipc_pickControlsChanged();
    void ipc_mouseMove_XY(double x, double y);
    void ipc_mouseMove_profile(double offset, double depth);

private:
    Messenger() = default;
};

} // namespace Velmora
