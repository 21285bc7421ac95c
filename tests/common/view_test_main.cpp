// Test entry point of every window-test executable.
//
// What the data-library main does (a private folder holding HOME and QUANDOR_HOME, the guard
// against an early process end), and the rest of a window process's surroundings: the
// configuration and runtime folders inside the private folder, Qt's own dialogs at a device pixel
// ratio of 1, the application and organisation names of the main program, the offscreen platform
// when nobody chose one, the same fonts whatever the machine has installed, and one QApplication
// for all tests.

#include "TestMain.h"
#include "ViewTest.h"

#include <QApplication>

#ifdef QUANDOR_TEST_XVFB
#include "XvfbServer.h"
#endif

#include <cstdlib>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    const auto root = QuandorTest::preparePrivateFolder();

    const auto config = root / "config";
    const auto runtime = root / "runtime";
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

    for (const char* name : {"QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                             "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI",
                             "QT_DEVICE_PIXEL_RATIO"})
        unsetenv(name);
    // CTest sets the platform; test discovery and a run by hand get the same one.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // Before the application: fontconfig reads its configuration when the first font is made.
    QuandorTest::fixTestFonts(root);

#ifdef QUANDOR_TEST_XVFB
    // Before the application: the platform opens its display when it is created.
    unsetenv("DISPLAY");
    QuandorTest::XvfbServer xvfb;
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quandor");
    QApplication::setOrganizationName("Ostrelka");
    QuandorTest::setTestApplicationFont();
    QuandorTest::installUnansweredWindowGuard();

    return QuandorTest::runTestsGuarded(argc, argv);
}
