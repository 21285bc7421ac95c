#pragma once

// Inputs the signal benchmarks share, so that every program times the same data, the start of
// the peer scripts they compare against, and the process figures reported beside them.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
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

// The peer script of that name beside the benchmark sources. The folder comes from the build, not
// from __FILE__, which a compiler cache with a base folder makes relative to the build folder.
inline std::string peerScript(const char* name)
{
    return std::string(QUANDOR_BENCH_SOURCE_DIR) + "/" + name;
}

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

// Seconds from start to now on the steady clock.
inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Seconds one call of step takes.
template <class Step>
double secondsOf(Step&& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    return secondsSince(start);
}

// The least of three runs' seconds (each run gives its own), set as the iteration's time.
template <class Run>
double bestOfThree(benchmark::State& state, Run&& run)
{
    double best = 1e300;
    for (int r = 0; r < 3; ++r)
        best = std::min(best, run());
    state.SetIterationTime(best);
    return best;
}

// The "<name> <number>" words a peer script printed, by name.
inline std::map<std::string, double> peerValues(const std::string& text)
{
    std::map<std::string, double> values;
    std::istringstream words(text);
    std::string key;
    double v;
    while (words >> key >> v)
        values[key] = v;
    return values;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// first and second run runs times each, in alternating order so that each meets the other's dirty
// pages as often; each run's wall time goes to firstTimes or secondTimes.
template <class First, class Second>
void alternatedRuns(int runs, First&& first, Second&& second, std::vector<double>& firstTimes,
                    std::vector<double>& secondTimes)
{
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            firstTimes.push_back(secondsOf(first));
            secondTimes.push_back(secondsOf(second));
        } else {
            secondTimes.push_back(secondsOf(second));
            firstTimes.push_back(secondsOf(first));
        }
    }
}

// The one-minute load average, reported beside the figures of a shared machine; -1 when unknown.
inline double load1()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Runs a peer script that prints "steps_per_second <value>" once and sets that counter, with the
// load average, on the benchmark; skips it with the reason when the peer fails.
inline void peerStepsPerSecond(benchmark::State& state, const std::vector<std::string>& args, const char* who)
{
    std::string out;
    for (auto _ : state) {
        if (!runForOutput(args, who, out)) {
            state.SkipWithError("peer did not start");
            return;
        }
        state.SetIterationTime(1);
    }
    const auto values = peerValues(out);
    const auto found = values.find("steps_per_second");
    if (found == values.end()) {
        state.SkipWithError("peer printed no figure");
        return;
    }
    state.counters["steps_per_second"] = found->second;
    state.counters["load1"] = load1();
}

// The number of a "/proc/self/status" line ("Threads", "VmRSS" …); 0 when there is none.
inline double statusNumber(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::atof(line.c_str() + key.size() + 1);
    return 0;
}

// Megabytes of a "/proc/self/status" line: "VmRSS" (resident now), "VmHWM" (resident peak).
inline double statusMegabytes(const std::string& key)
{
    return statusNumber(key) / 1024.0;
}

// Resets the resident peak ("VmHWM", Linux 4.0 on), so that the next reading is the peak of
// what runs in between.
inline void resetResidentPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Processor seconds (user and system) of the whole process so far, all its threads together.
inline double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Wall and processor seconds of one call.
struct CallTimes {
    double wall = 0;
    double cpu = 0;
};

template <class Call>
CallTimes timedCall(Call&& call)
{
    const double cpuStart = processCpuSeconds();
    CallTimes t;
    t.wall = secondsOf(call);
    t.cpu = processCpuSeconds() - cpuStart;
    return t;
}

// T(1) and CPU(1) of the one-thread run of this program, the reference of the efficiencies.
struct OneThreadReference {
    double seconds = 0;
    double cpu = 0;
};

// The scaling figures of a run on `threads` threads from its seconds and processor seconds:
// E(N) = T(1) / (N · T(N)) and E_cpu = CPU(1) / CPU(N), against the one-thread run of the same
// program, which this call records when threads is 1.
inline void scalingFigures(benchmark::State& state, OneThreadReference& one, int threads, double seconds, double cpu)
{
    if (threads == 1) {
        one.seconds = seconds;
        one.cpu = cpu;
    }
    if (one.seconds > 0)
        state.counters["E"] = one.seconds / (threads * seconds);
    // The same with processor time: the loss that is not the machine's other load.
    if (one.cpu > 0)
        state.counters["E_cpu"] = one.cpu / cpu;
}

// The largest resident size of the process over its whole run, in megabytes (never reset).
inline double peakResidentMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace QuandorBench
