// Test entry point shared by every test executable.
//
// Each test process works in a private folder: HOME and QUANDOR_HOME point there before any
// test runs, so nothing touches the real home folder or data root. A guard registered with
// atexit turns an exit of the process before the tests have finished (code under test that
// ends the process outside a death test) into a visible failure, whatever status it used.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/quandor-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        std::perror("mkdtemp");
        return 2;
    }
    g_root = made;
    const auto home = g_root / "home";
    const auto data = g_root / "QuandorData";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(data);
    setenv("HOME", home.c_str(), 1);
    setenv("QUANDOR_HOME", data.c_str(), 1);
    QuandorTest::setProcessRoot(g_root);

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
