/*
 * Lets tests watch which windows the program opens and run it as a child process in an environment
 * of their own. A replaced factory hands back a plain widget and records the request at once;
 * size, title and shell are filled in later, when the event loop finds the window exposed. Until
 * then those fields hold their defaults.
 */
#include "AppTestSupport.h"

#include "MainWindow.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>
#include <QUdpSocket>
#include <QWindow>

#include <filesystem>

namespace QuandorTest {

RecordingFactories::RecordingFactories(std::vector<std::string> keepReal)
{
    for (Velmora::WindowFactory& f : Velmora::QuandorMain::factories()) {
        bool keep = false;
        for (const auto& code : keepReal)
            keep = keep || code == f.code;
        if (keep)
            continue;
        const std::string code = f.code;
        f.make = [this, code](const Velmora::WindowRequest& request) -> QWidget* {
            auto* content = new QWidget();
            content->setObjectName("standin");
            // The callback keeps an index because a later push_back may reallocate the vector and
            // leave a reference dangling.
            const size_t index = opened.size();
            opened.push_back({code, request, {}, {}, false, content});
            whenExposed(content, [this, index, content, code] {
                QWidget* top = content->window();
                opened[index].size = top->size();
                opened[index].title = top->windowTitle();
                // Inside the program's shell as its central widget.
                auto* shell = dynamic_cast<Velmora::MainWindow*>(top);
                opened[index].inShell = shell && shell->centralWidget() == content;
                // The first entry for this code wins: the window is hidden, not closed, and the
                // loop ends with that status.
                for (const auto& [c, status] : exitCodes) {
                    if (c == code) {
                        top->hide();
                        QCoreApplication::exit(status);
                        return;
                    }
                }
                top->close();
            });
            return content;
        };
    }
}

RecordingFactories::~RecordingFactories() { Velmora::QuandorMain::restoreFactories(); }

uint16_t freeLoopbackPort()
{
    // Port 0 lets the system choose; the socket closes on return, so the number is not reserved
    // for the caller.
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

QProcessEnvironment childEnvironment(const std::string& home, const std::string& dataRoot, uint16_t eventPort)
{
    namespace fs = std::filesystem;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString h = QString::fromStdString(home);
    fs::create_directories(fs::path(home) / "config");
    fs::create_directories(fs::path(home) / "runtime");
    // XDG requires the runtime directory to be accessible to its owner alone.
    fs::permissions(fs::path(home) / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    env.insert("HOME", h);
    env.insert("XDG_CONFIG_HOME", h + "/config");
    env.insert("XDG_RUNTIME_DIR", h + "/runtime");
    env.insert("QUANDOR_HOME", QString::fromStdString(dataRoot));
    env.insert("QUANDOR_EVENT_DESTINATION", QString("127.0.0.1:%1").arg(eventPort));
    // Starting from the system environment, the child would otherwise inherit this variable from
    // the test's process.
    env.remove("QUANDOR_EXECUTION_DATA");
    return env;
}

bool childPrinted(QProcess& child, std::string& out, std::string& err, const std::string& text)
{
    // Each read returns only new output, so appending lets a text split across two calls still be
    // found. Nothing here waits; callers have to poll.
    out += child.readAllStandardOutput().toStdString();
    err += child.readAllStandardError().toStdString();
    return out.find(text) != std::string::npos;
}

} // namespace QuandorTest
