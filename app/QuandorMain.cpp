#include "QuandorMain.h"

#include "MainWindow.h"

#include "Graphics/ColorScaleManager.h"
#include "Gravity/GravityProjectWindow.h"
#include "Imaging/ImageProjectManagerWidget.h"
#include "Project/BasicQuandorAppWidget.h"
#include "Refraction/TabbedWindow.h"
#include "SWI/SWI_MainWIndow.h"
#include "Segy/SegyWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/RunGuard.h"
#include "Shared/Utf8.h"
#include "Shared/WindowPlacement.h"
#include "Uphole/UpholeManagerWindow.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace Velmora {

namespace {

const char* const ProjectWindowTitle = "Quandor - Ostrelka ";
const char* const SegyTitle = "SEG-Y Header Map Editor";

// The self-pipe: the handler may only write; the interface thread reads it through a notifier.
int g_signalPipe[2] = {-1, -1};
std::atomic<bool> g_stopRequested{false};

void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

void closeEverything()
{
    char bytes[16];
    while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
    }
    g_stopRequested = true;
    // A second signal of either kind ends the process the default way.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    // As the close buttons do; the loop then returns its normal result.
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}

// Shows the window at its size and runs the event loop; the result is the loop's.
int showAndRun(QWidget* window, int width, int height)
{
    window->resize(width, height);
    window->show();
    return QApplication::exec();
}

// Codes 5 and 6: the tool widget inside a new main-window shell.
int runInShell(QWidget* content, const QString& title)
{
    std::unique_ptr<MainWindow> shell = std::make_unique<MainWindow>(nullptr);
    shell->setCentralWidget(content);
    shell->showNormal();
    shell->raise();
    shell->resize(1300, 900);
    shell->setWindowTitle(title);
    return QApplication::exec();
}

const WindowFactory& factoryFor(const std::string& code)
{
    for (const WindowFactory& f : QuandorMain::factories())
        if (f.code == code)
            return f;
    static const WindowFactory none;
    return none;
}

std::shared_ptr<DataStore> executionData()
{
    auto store = QuandorAppData::singleton().executionData_Read();
    return store ? store : DataStore::instance();
}

} // namespace

const std::vector<std::string>& QuandorMain::launchCodes()
{
    static const std::vector<std::string> codes = {WG::LCUpholeProjectWidget, WG::LCGravityProjectWidget,
        WG::LCSWIMainWindow, WG::LCRefractionProject, WG::LCImageProject, WG::LCSegyMapEditor};
    return codes;
}

std::vector<WindowFactory> QuandorMain::programFactories()
{
    return {
        {"", "BasicQuandorAppWidget", [](const WindowRequest&) -> QWidget* { return new BasicQuandorAppWidget(); }},
        {WG::LCUpholeProjectWidget, "UpholeManagerWindow",
            [](const WindowRequest&) -> QWidget* { return new UpholeManagerWindow(nullptr); }},
        {WG::LCGravityProjectWidget, "GravityProjectWindow",
            [](const WindowRequest&) -> QWidget* { return new GravityProjectWindow(nullptr); }},
        {WG::LCSWIMainWindow, "SWI_MainWIndow",
            [](const WindowRequest& r) -> QWidget* { return new SWI_MainWIndow(r.executionData, nullptr); }},
        {WG::LCRefractionProject, "TabbedWindow",
            [](const WindowRequest& r) -> QWidget* { return new TabbedWindow(r.executionData, false, nullptr); }},
        {WG::LCImageProject, "ImageProjectManagerWidget",
            [](const WindowRequest& r) -> QWidget* { return new ImageProjectManagerWidget(r.dataPath, r.imageName); }},
        {WG::LCSegyMapEditor, "SegyWidget",
            [](const WindowRequest&) -> QWidget* { return new SegyWidget(false, false); }},
    };
}

std::vector<WindowFactory>& QuandorMain::factories()
{
    static std::vector<WindowFactory> table = programFactories();
    return table;
}

void QuandorMain::restoreFactories() { factories() = programFactories(); }

void QuandorMain::startup(QApplication& app)
{
    app.setWindowIcon(QIcon(":Images/Tavik_icon.png"));
    QApplication::setApplicationName("Quandor");
    QApplication::setOrganizationName("Ostrelka");

    QuandorAppData& data = QuandorAppData::singleton();
    // Suggestions come back on at every start; the shared defaults file is only rewritten when
    // that changes something, so concurrent starts do not keep replacing it.
    const auto defaults = data.defaults_get();
    if (!defaults->value_exists(WG::SuggestionsOn) || defaults->value_get(WG::SuggestionsOn) != "1")
        data.suggestions_set(true);

    ColorScaleManager::singleton().generate_defaults();
    // Every window of this process opens inside the screen's available area.
    WindowPlacement::install();
}

void QuandorMain::installSignalHandling()
{
    if (g_signalPipe[0] >= 0)
        return;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::cerr << "quandor: no signal pipe; Ctrl+C ends the program at once" << std::endl;
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { closeEverything(); });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // The first signal asks for a clean end; a second one takes the default action.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool QuandorMain::stopRequested() { return g_stopRequested; }

int QuandorMain::run(QApplication& app, const QStringList& arguments)
{
    Q_UNUSED(app);
    if (arguments.size() < 2) {
        std::unique_ptr<QWidget> window(factoryFor("").make({}));
        window->resize(1100, 700);
        window->show();
        window->setWindowTitle(ProjectWindowTitle);
        const int result = QApplication::exec();
        window.reset();
        return result;
    }

    const std::vector<std::string>& codes = launchCodes();
    const int count = static_cast<int>(arguments.size());
    bool shown = false;
    int lastResult = 0;
    for (int i = 0; i < count && !g_stopRequested; ++i) {
        const std::string arg = Utf8::toStd(arguments[i]);
        std::cout << "main " << " n " << i << " argc " << count << " arg " << arg << std::endl;

        // Codes 1 and 2: single-instance windows; the examination goes on after they close.
        for (int guarded = 0; guarded < 2; ++guarded) {
            if (arg != codes[guarded])
                continue;
            RunGuard guard(Utf8::toQt(guarded == 0 ? WG::LCUpholeProjectWidget : "GravityProjectWindow"));
            if (!guard.tryToRun()) {
                std::cout << " already running" << std::endl;
                QMessageBox::critical(nullptr, "Cannot open display",
                    guarded == 0 ? "An instance of the uphole manager is already running"
                                 : "An instance of the gravity model window is already running",
                    QMessageBox::Ok);
                return 0;
            }
            std::unique_ptr<QWidget> window(factoryFor(arg).make({}));
            lastResult = showAndRun(window.get(), 1100, 700);
            std::cout << "main a.exec = " << lastResult << std::endl;
            shown = true;
            // The window goes before the guard, which then gives up the claim.
            window.reset();
        }

        if (arg == WG::LCSWIMainWindow || arg == WG::LCRefractionProject) {
            WindowRequest request;
            request.executionData = executionData();
            std::unique_ptr<QWidget> window(factoryFor(arg).make(request));
            // A surface-wave project that could not be opened has said why: no window, status 1.
            if (const auto* swi = dynamic_cast<const SWI_MainWIndow*>(window.get()); swi && !swi->valid())
                return 1;
            const int result = arg == WG::LCSWIMainWindow ? showAndRun(window.get(), 1300, 1000)
                                                          : showAndRun(window.get(), 1100, 700);
            std::cout << "main a.exec = " << result << std::endl;
            window.reset();
            return result;
        }
        if (arg == WG::LCImageProject) {
            WindowRequest request;
            request.executionData = executionData();
            request.imageName = request.executionData->value_get(WG::Image_Name, "");
            request.dataPath = request.executionData->value_get(WG::QuandorPath, "");
            return runInShell(factoryFor(arg).make(request), QString());
        }
        if (arg == WG::LCSegyMapEditor) {
            QWidget* content = factoryFor(arg).make({});
            content->setWindowTitle(SegyTitle);
            std::cout << "main content ptr " << static_cast<const void*>(content) << std::endl;
            return runInShell(content, SegyTitle);
        }
    }
    if (shown)
        return lastResult;

    // A code other windows send that opens nothing here: say so rather than end silently.
    const QString code = arguments[1];
    QMessageBox::critical(nullptr, "Cannot open window", "No Quandor window opens for the launch code " + code,
        QMessageBox::Ok);
    std::cerr << "quandor: no window for launch code " << Utf8::toStd(code) << std::endl;
    return 1;
}

} // namespace Velmora
