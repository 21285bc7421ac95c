#include "TestMain.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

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
