// quandor_standin: the program the window tests start in place of `quandor` and the job runner,
// and the second process of the single-instance and string-list tests.
//
//   (no mode)            started detached in place of a program: writes its arguments, its process
//                        id and the execution data it read into the folder named by
//                        QUANDOR_STANDIN_RECORD ("done" last); with QUANDOR_STANDIN_WAIT set it
//                        then stays until SIGTERM.
//   --guard KEY          holds a RunGuard on KEY until standard input closes, reporting on
//                        standard output.
//   --probe KEY          prints whether another process holds the RunGuard claim on KEY,
//                        without claiming it.
//   --read-list FILE     prints what Tools_Path::readStringList reads from FILE.
//   --grab-window ID FILE
//                        saves the window ID of the display as a PNG picture (QScreen::grabWindow),
//                        printing "grabbed <width> <height>".
//   --as-user UID        (before the mode) gives up root for that user id first.

#include "Shared/Base/DataStore.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/RunGuard.h"
#include "Shared/Tools_Path.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <grp.h>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velmora;

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path + ".part", std::ios::binary);
    out << text;
    out.close();
    std::rename((path + ".part").c_str(), path.c_str());
}

int record(const std::vector<std::string>& arguments)
{
    const char* folderText = std::getenv("QUANDOR_STANDIN_RECORD");
    if (!folderText || !*folderText) {
        std::cerr << "quandor_standin: QUANDOR_STANDIN_RECORD is not set\n";
        return 2;
    }
    const std::string folder = folderText;
    // SIGTERM is taken by sigwait below, so it must be blocked before anything else can come.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);

    std::string lines;
    for (const auto& a : arguments)
        lines += a + "\n";
    writeFile(folder + "/arguments.txt", lines);
    writeFile(folder + "/pid.txt", std::to_string(getpid()) + "\n");

    QuandorAppData& app = QuandorAppData::singleton();
    const char* named = std::getenv(QuandorAppData::ExecutionDataVariable);
    const bool haveFixed = QuandorFileSystem::singleton().file_exists(app.m_quandorPath + "/execution.data");
    if ((named && *named) || haveFixed) {
        if (auto store = app.executionData_Read())
            QuandorFileSystem::singleton().dataStore_save(folder + "/execution.ds", store);
    }
    writeFile(folder + "/done", "done\n");

    if (std::getenv("QUANDOR_STANDIN_WAIT")) {
        int signal = 0;
        sigwait(&term, &signal);
    }
    return 0;
}

int guard(const std::string& key)
{
    RunGuard runGuard(QString::fromStdString(key));
    const bool claimed = runGuard.tryToRun();
    std::cout << "tryToRun " << (claimed ? 1 : 0) << "\n";
    std::cout << "isAnotherRunning " << (runGuard.isAnotherRunning() ? 1 : 0) << std::endl;
    // Holds the claim until the test closes our standard input.
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    runGuard.release();
    std::cout << "released" << std::endl;
    return 0;
}

int probe(const std::string& key)
{
    RunGuard runGuard(QString::fromStdString(key));
    std::cout << "isAnotherRunning " << (runGuard.isAnotherRunning() ? 1 : 0) << std::endl;
    return 0;
}

int readList(const std::string& file)
{
    const QStringList entries = Tools_Path::readStringList(QString::fromStdString(file));
    std::cout << "entries " << entries.size() << "\n";
    for (const QString& entry : entries)
        std::cout << entry.toStdString() << "\n";
    std::cout.flush();
    return 0;
}

bool becomeUser(const std::string& text)
{
    const uid_t uid = static_cast<uid_t>(std::stoul(text));
    if (geteuid() != 0)
        return getuid() == uid;
    return setgroups(0, nullptr) == 0 && setgid(uid) == 0 && setuid(uid) == 0 && getuid() == uid
        && geteuid() == uid;
}

int grabWindow(int argc, char** argv, const std::string& id, const std::string& file)
{
    QGuiApplication application(argc, argv);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::cout << "no screen" << std::endl;
        return 3;
    }
    const QPixmap picture = screen->grabWindow(static_cast<WId>(std::stoull(id, nullptr, 0)));
    std::cout << "grabbed " << picture.width() << " " << picture.height() << std::endl;
    return !picture.isNull() && picture.save(QString::fromStdString(file), "PNG") ? 0 : 3;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t at = 0;
    if (at + 1 < args.size() && args[at] == "--as-user") {
        if (!becomeUser(args[at + 1])) {
            std::cout << "cannot become user " << args[at + 1] << std::endl;
            return 4;
        }
        at += 2;
    }
    if (at + 2 < args.size() && args[at] == "--grab-window")
        return grabWindow(argc, argv, args[at + 1], args[at + 2]);
    QCoreApplication application(argc, argv);
    if (at + 1 < args.size() && args[at] == "--guard")
        return guard(args[at + 1]);
    if (at + 1 < args.size() && args[at] == "--probe")
        return probe(args[at + 1]);
    if (at + 1 < args.size() && args[at] == "--read-list")
        return readList(args[at + 1]);
    return record(std::vector<std::string>(args.begin() + static_cast<long>(at), args.end()));
}
