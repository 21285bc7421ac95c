#pragma once

// What the main-program tests share: the window table replaced by recording stand-ins that close
// themselves once shown, and child processes started with an environment of the test's own.

#include "QuandorMain.h"

#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

// Calls then() once the widget's top-level window is shown and exposed (checked on the event loop
// that runs it). Inline: the start-up probe uses it too.
inline void whenExposed(QWidget* widget, std::function<void()> then)
{
    QPointer<QWidget> guarded(widget);
    QTimer::singleShot(10, [guarded, then] {
        if (!guarded)
            return;
        QWidget* top = guarded->window();
        if (top->isVisible() && top->windowHandle() && top->windowHandle()->isExposed())
            then();
        else
            whenExposed(guarded, then);
    });
}

// A window the program opened through a stand-in factory, as it was once exposed.
struct OpenedWindow {
    std::string code;
    Velmora::WindowRequest request;
    QSize size;
    QString title;
    bool inShell = false;      // the central widget of the program's MainWindow shell
    QWidget* content = nullptr; // the stand-in (valid only while its window lives)
};

// While it lives, the factories of the program's table build stand-ins that record what they were
// given and how they were shown, then close their window as its close button does (or end the
// loop with exitCodes[code] when one is set). keepReal names codes whose factories stay.
class RecordingFactories {
public:
    explicit RecordingFactories(std::vector<std::string> keepReal = {});
    ~RecordingFactories();

    std::vector<OpenedWindow> opened;
    std::vector<std::pair<std::string, int>> exitCodes;
};

// A free UDP port on loopback (bound once and released).
uint16_t freeLoopbackPort();

// The environment of a child program: the test's own HOME, XDG folders under it, the data root.
QProcessEnvironment childEnvironment(const std::string& home, const std::string& dataRoot, uint16_t eventPort);

// Reads what a child has printed so far into out/err and tells whether out holds the text.
bool childPrinted(QProcess& child, std::string& out, std::string& err, const std::string& text);

} // namespace QuandorTest
