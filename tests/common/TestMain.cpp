#include "TestMain.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <netinet/in.h>
#include <sys/socket.h>

namespace QuandorTest {
void setProcessRoot(const std::filesystem::path& root);
}

namespace {
bool g_finished = false;
pid_t g_mainPid = 0;
std::filesystem::path g_root;

void exitGuard()
{
    if (getpid() != g_mainPid)
        return; // a forked death-test child: its status is judged by the parent
    if (!g_root.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(g_root, ec);
    }
    if (!g_finished) {
        std::fflush(stdout);
        std::fprintf(stderr, "\nTEST PROCESS ENDED BEFORE ITS TESTS FINISHED\n");
        std::fflush(stderr);
        std::_Exit(3);
    }
}
// Points the event datagrams of this process and of every process it starts (the environment is
// inherited) at a loopback port of its own, which it holds while it lives: the user's program on
// this machine hears none of the tests' jobs and windows, and the tests hear none of its. The
// port is taken without address sharing, so that the system gives one that no socket holds, and
// shared after, so that the windows of this process (which bind with sharing) can bind it too.
// The holding socket takes no part: its queue is the smallest there is, and never read. A test
// process started by another (a death test's child, which runs this main again) keeps the
// destination it was given, as any child does.
void ownEventPort()
{
    static const char* const mark = "QUANDOR_TEST_EVENT_PORT_OWNED";
    if (std::getenv(mark))
        return;
    setenv(mark, "1", 1);
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("no event port of the test's own");
        std::exit(2);
    }
    const int on = 1;
    const int smallest = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &smallest, sizeof smallest);
    const std::string destination = "127.255.255.255:" + std::to_string(ntohs(address.sin_port));
    setenv("QUANDOR_EVENT_DESTINATION", destination.c_str(), 1);
}

} // namespace

namespace QuandorTest {

std::filesystem::path preparePrivateFolder()
{
    char pattern[] = "/tmp/quandor-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    g_root = made;
    const auto home = g_root / "home";
    const auto data = g_root / "QuandorData";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(data);
    setenv("HOME", home.c_str(), 1);
    setenv("QUANDOR_HOME", data.c_str(), 1);
    // The single-instance guards of this process and its children (RunGuard::ScopeVariable) are
    // its own: the suite passes beside the user's running program, and its processes beside
    // each other.
    setenv("QUANDOR_GUARD_SCOPE", g_root.filename().c_str(), 1);
    ownEventPort();
    setProcessRoot(g_root);
    return g_root;
}

int runTestsGuarded(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    // A re-executed death-test child ends through the code under test; its parent judges it.
    const bool deathTestChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
    g_mainPid = getpid();
    if (!deathTestChild)
        std::atexit(exitGuard);

    const int rc = RUN_ALL_TESTS();
    g_finished = true;
    return rc;
}

} // namespace QuandorTest
