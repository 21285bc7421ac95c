#pragma once

#include <functional>

class QWidget;

namespace Velmora {

// Long work of a window: the work runs on a worker thread while the
// interface thread keeps painting with the wait cursor shown and the window disabled, so no
// action of the window can start meanwhile. Returns when the work has ended; an exception thrown
// by the work is thrown again here. The work must not touch widgets.
class WorkerRun {
public:
    static void run(QWidget* window, const std::function<void()>& work);
};

} // namespace Velmora
