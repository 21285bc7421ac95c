#pragma once

// The built program (or another program of the suite) run as a child process by a test: what it
// printed so far, a wait for a line with a bound, and its end by a signal as a user's Ctrl+C or
// the session's end would end it. A child still running at the end of the test is killed.

#include "AppTestSupport.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace QuandorTest {

struct Child {
    static constexpr int Bound = 60000;
    QProcess process;
    std::string out;
    std::string err;
    bool printed(const std::string& text) { return childPrinted(process, out, err, text); }
    bool waitFor(const std::string& text)
    {
        return QTest::qWaitFor([&] { return printed(text); }, Bound);
    }
    // Sends the signal (to pid, or to the child itself) and waits until the child has ended
    // with a normal exit of status 0.
    void endNormallyBy(int signal, qint64 pid = 0)
    {
        ::kill(static_cast<pid_t>(pid ? pid : process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(Bound));
        printed("");
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << err;
    }
    // The program's own id when another process (xvfb-run) stands between it and the test.
    qint64 programPid = 0;
    ~Child()
    {
        if (programPid && process.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(programPid), SIGKILL);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(Bound);
        }
    }
};

} // namespace QuandorTest
