#pragma once

// What the program `quandor` does between creating its application and ending: the start-up
// steps, the choice of the top-level window from the launch codes of the command line, the two
// single-instance guards and the exit status. The windows come from one table of factories that
// tests replace with recording stand-ins.

#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QApplication;
class QWidget;

namespace Velmora {

class DataStore;

// What a factory is given: the execution data (refraction and surface-wave windows), or the
// data path and image name (image project manager). Unused parts stay empty.
struct WindowRequest {
    std::shared_ptr<DataStore> executionData;
    std::string dataPath;
    std::string imageName;
};

// One entry of the window table: the launch code (empty for the project window opened without
// one), the class it builds and the factory.
struct WindowFactory {
    std::string code;
    std::string window;
    std::function<QWidget*(const WindowRequest&)> make;
};

class QuandorMain {
public:
    // The launch codes in the order every argument is compared with them.
    static const std::vector<std::string>& launchCodes();

    // The table the program opens its windows from: the project window first, then one entry per
    // launch code in the order above. Tests replace entries; restoreFactories() puts back the
    // program's own.
    static std::vector<WindowFactory>& factories();
    static std::vector<WindowFactory> programFactories();
    static void restoreFactories();

    // Icon, application and organisation names, the application data with suggestions on, and
    // the built-in colour scales.
    static void startup(QApplication& app);

    // Opens the window(s) the arguments (program path first) name and returns the exit status.
    static int run(QApplication& app, const QStringList& arguments);

    // From here on the first SIGINT or SIGTERM closes every top-level window as its close button
    // does and ends the event loop; a second one takes the default action. Needs the application.
    static void installSignalHandling();
    // Whether such a signal has come: no further window opens.
    static bool stopRequested();
};

} // namespace Velmora
