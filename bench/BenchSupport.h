#pragma once

// Inputs the signal benchmarks share, so that every program times the same data, and the
// start of the peer scripts they compare against.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace QuandorBench {

// n values uniform in [-1, 1), the same for one seed on every run.
inline std::vector<float> randomValues(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = u(gen);
    return v;
}

// Standard output off for the life of the object, for library steps that print their progress.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int m_saved = -1;
};

// Runs args[0] with the other arguments, without a shell, and puts what it printed in out. False
// when it cannot be started (said on stderr as "<who>: cannot start <program>") or no pipe is had.
inline bool runForOutput(std::vector<std::string> args, const char* who, std::string& out)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    out.clear();
    char chunk[256];
    ssize_t n;
    while ((n = read(pipeEnds[0], chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<size_t>(n));
    close(pipeEnds[0]);
    if (failed != 0) {
        std::fprintf(stderr, "%s: cannot start %s\n", who, argv[0]);
        return false;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return true;
}

} // namespace QuandorBench
