#pragma once

// What the file benchmarks share: a private temporary folder removed at exit, plain POSIX
// whole-file writes and reads, and the side-by-side timing of a library step against its
// plain counterpart in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace QuandorBench {

class BenchFolder {
public:
    BenchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quandor-bench-XXXXXX";
        if (const char* made = mkdtemp(pattern.data()))
            m_path = made;
    }
    ~BenchFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    // Empty when the folder could not be made, so that no file lands elsewhere.
    std::string file(const std::string& name) const { return m_path.empty() ? std::string() : m_path + "/" + name; }

private:
    std::string m_path;
};

inline const BenchFolder& folder()
{
    static BenchFolder instance;
    return instance;
}

inline bool posixWrite(const std::string& path, const unsigned char* bytes, uint64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return false;
    uint64_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<uint64_t>(n);
    }
    ::close(fd);
    return done == size;
}

// Plain read of a whole file into memory allocated for it, handed to the caller.
inline uint64_t posixRead(const std::string& path, std::unique_ptr<unsigned char[]>& bytes)
{
    bytes.reset();
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    bytes.reset(new unsigned char[static_cast<uint64_t>(size)]);
    uint64_t done = 0;
    while (done < static_cast<uint64_t>(size)) {
        const ssize_t n = ::read(fd, bytes.get() + done, static_cast<uint64_t>(size) - done);
        if (n <= 0)
            break;
        done += static_cast<uint64_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(bytes.get());
    return done;
}

// Plain read of a whole file into memory allocated for it and released at once.
inline uint64_t posixRead(const std::string& path)
{
    std::unique_ptr<unsigned char[]> bytes;
    return posixRead(path, bytes);
}

using Clock = std::chrono::steady_clock;

// Runs the file layer's step and the plain step in alternating order each iteration and
// reports both times and their ratio; the iteration time is the file layer's.
inline void sideBySide(benchmark::State& state, uint64_t bytes, const std::function<void()>& layer,
                const std::function<void()>& plain)
{
    double layerSeconds = 0;
    double plainSeconds = 0;
    bool layerFirst = true;
    for (auto _ : state) {
        double seconds[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const bool runLayer = (k == 0) == layerFirst;
            const auto start = Clock::now();
            (runLayer ? layer : plain)();
            seconds[runLayer ? 0 : 1] = std::chrono::duration<double>(Clock::now() - start).count();
        }
        layerFirst = !layerFirst;
        layerSeconds += seconds[0];
        plainSeconds += seconds[1];
        state.SetIterationTime(seconds[0]);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["layer_ms"] = 1000.0 * layerSeconds / n;
    state.counters["posix_ms"] = 1000.0 * plainSeconds / n;
    state.counters["ratio"] = plainSeconds > 0 ? layerSeconds / plainSeconds : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

constexpr int64_t MB = 1024 * 1024;

} // namespace QuandorBench
