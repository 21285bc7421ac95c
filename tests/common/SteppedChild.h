#pragma once

// A piece of work run in a child process that says, one byte at a time on a pipe, which steps it
// has reached, and can wait at a step for the test's word on a second pipe: the test orders the
// child's steps against its own (and another child's), and stops the child wherever it pleases
// with kill -9, as the out-of-memory killer or a power cut would. The child's standard output
// goes to /dev/null; it ends with _exit, so nothing of the test's state runs twice.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QuandorTest {

class SteppedChild {
public:
    // The child's ends of the pipes.
    struct Side {
        int sayFd = -1;
        int hearFd = -1;
        void say(char c) const { (void)!::write(sayFd, &c, 1); }
        // A line of text (no line end in it), for what the child found.
        void sayLine(const std::string& text) const
        {
            const std::string line = text + "\n";
            (void)!::write(sayFd, line.data(), line.size());
        }
        // The test's next word; 0 once the test has gone.
        char hear() const
        {
            char c = 0;
            while (::read(hearFd, &c, 1) < 0 && errno == EINTR) {
            }
            return c;
        }
        // Says c and stays there until it is killed.
        [[noreturn]] void sayAndStay(char c) const
        {
            say(c);
            for (;;)
                ::pause();
        }
    };

    // body runs in the child; what it gives is the child's exit status.
    explicit SteppedChild(const std::function<int(const Side&)>& body)
    {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        std::fflush(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            const int status = body(Side{up[1], down[0]});
            std::fflush(nullptr);
            ::_exit(status);
        }
        ::close(up[1]);
        ::close(down[0]);
        m_from = up[0];
        m_to = down[1];
        if (m_pid < 0)
            ADD_FAILURE() << "no child";
    }
    ~SteppedChild()
    {
        if (m_pid > 0 && !m_reaped)
            kill();
        if (m_from >= 0)
            ::close(m_from);
        if (m_to >= 0)
            ::close(m_to);
    }
    SteppedChild(const SteppedChild&) = delete;
    SteppedChild& operator=(const SteppedChild&) = delete;

    pid_t pid() const { return m_pid; }

    // The next step the child says; 0 when it ended without saying one. The bound only keeps a
    // broken build from hanging the suite: a child that works says its steps long before. A test
    // whose fault is a child that never gets on (a deadlock) gives a shorter one.
    char next(int boundMs = 120000)
    {
        pollfd p{m_from, POLLIN, 0};
        int ready = 0;
        while ((ready = ::poll(&p, 1, boundMs)) < 0 && errno == EINTR) {
        }
        if (ready == 0) {
            ADD_FAILURE() << "the child said nothing for " << boundMs / 1000 << " s";
            return 0;
        }
        char c = 0;
        return ::read(m_from, &c, 1) == 1 ? c : 0;
    }
    // The next line the child says (Side::sayLine); what came before the child's end otherwise.
    std::string nextLine()
    {
        std::string text;
        for (char c = next(); c != '\n' && c != 0; c = next())
            text += c;
        return text;
    }
    // Whether the child has said something that was not read yet (looked at, not waited for).
    bool hasSaid()
    {
        pollfd p{m_from, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
    }
    // A child that has already ended (one that let go on its own, as a fault shows) takes no word:
    // the write then fails rather than end the test with SIGPIPE, and the test reads the status.
    void tell(char c = 'g')
    {
        struct sigaction ignore {}, previous {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previous);
        (void)!::write(m_to, &c, 1);
        ::sigaction(SIGPIPE, &previous, nullptr);
    }
    void kill()
    {
        if (m_pid > 0 && !m_reaped)
            ::kill(m_pid, SIGKILL);
        wait();
    }
    // The exit status, or 128 + the signal that ended the child.
    int wait()
    {
        if (m_pid <= 0)
            return -1;
        if (!m_reaped) {
            while (::waitpid(m_pid, &m_status, 0) < 0 && errno == EINTR) {
            }
            m_reaped = true;
        }
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
    }

private:
    pid_t m_pid = -1;
    int m_from = -1;
    int m_to = -1;
    int m_status = 0;
    bool m_reaped = false;
};

} // namespace QuandorTest
