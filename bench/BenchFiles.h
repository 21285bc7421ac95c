#pragma once

// What the file benchmarks share: a private temporary folder removed at exit, plain POSIX
// whole-file writes and reads, and the side-by-side timing of a library step against its
// plain counterpart in the same run.

#include "Shared/Base/QuandorFileSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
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

// The plain durable replacement of each file, one after the other: write to a hidden name beside
// the target, fdatasync, close, rename over the target; then each folder flushed once. The least
// a save that must survive a crash does for the same bytes.
struct PlainFile {
    std::string path;
    std::vector<unsigned char> bytes;
};

inline bool posixReplaceFlushed(const std::vector<PlainFile>& files)
{
    std::vector<std::string> folders;
    for (const PlainFile& f : files) {
        const size_t slash = f.path.rfind('/');
        const std::string folder = f.path.substr(0, slash);
        const std::string hidden = folder + "/." + f.path.substr(slash + 1) + ".new";
        const int fd = ::open(hidden.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        uint64_t done = 0;
        while (done < f.bytes.size()) {
            const ssize_t n = ::write(fd, f.bytes.data() + done, f.bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<uint64_t>(n);
        }
        const bool synced = ::fdatasync(fd) == 0;
        ::close(fd);
        if (done != f.bytes.size() || !synced || std::rename(hidden.c_str(), f.path.c_str()) != 0)
            return false;
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool synced = ::fsync(fd) == 0;
        ::close(fd);
        if (!synced)
            return false;
    }
    return true;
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

// Bytes of all the files under a folder (0 when there is none).
inline uint64_t folderBytes(const std::string& path)
{
    uint64_t bytes = 0;
    std::error_code error;
    for (const auto& e : std::filesystem::recursive_directory_iterator(path, error))
        if (e.is_regular_file(error))
            bytes += e.file_size(error);
    return bytes;
}

using Clock = std::chrono::steady_clock;

// Processor seconds (user and system) the process has used so far.
inline double cpuSecondsUsed()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Sums over the iterations of two steps timed side by side, and the load average at the start.
struct Alternated {
    double firstSeconds = 0;
    double secondSeconds = 0;
    double firstCpu = 0;
    double secondCpu = 0;
    double load = -1;
};

// Runs two steps in alternating order each iteration, so that each meets the other's dirty pages
// as often; the iteration time is the first step's.
inline Alternated alternate(benchmark::State& state, const std::function<void()>& first,
                            const std::function<void()>& second)
{
    Alternated sums;
    double loadStart[1] = {-1};
    if (getloadavg(loadStart, 1) == 1)
        sums.load = loadStart[0];
    bool firstFirst = true;
    for (auto _ : state) {
        double seconds[2] = {0, 0};
        double cpu[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const bool runFirst = (k == 0) == firstFirst;
            const double cpuStart = cpuSecondsUsed();
            const auto start = Clock::now();
            (runFirst ? first : second)();
            seconds[runFirst ? 0 : 1] = std::chrono::duration<double>(Clock::now() - start).count();
            cpu[runFirst ? 0 : 1] = cpuSecondsUsed() - cpuStart;
        }
        firstFirst = !firstFirst;
        sums.firstSeconds += seconds[0];
        sums.secondSeconds += seconds[1];
        sums.firstCpu += cpu[0];
        sums.secondCpu += cpu[1];
        state.SetIterationTime(seconds[0]);
    }
    return sums;
}

// Runs the file layer's step and the plain step side by side and reports both times and their
// ratio, the same for the processor time each took (steadier than the wall time on a shared
// machine, for guidance), and the load average at the start; the iteration time is the file
// layer's.
inline void sideBySide(benchmark::State& state, uint64_t bytes, const std::function<void()>& layer,
                const std::function<void()>& plain)
{
    const Alternated t = alternate(state, layer, plain);
    const double n = static_cast<double>(state.iterations());
    state.counters["layer_ms"] = 1000.0 * t.firstSeconds / n;
    state.counters["posix_ms"] = 1000.0 * t.secondSeconds / n;
    state.counters["ratio"] = t.secondSeconds > 0 ? t.firstSeconds / t.secondSeconds : 0;
    state.counters["cpu_ratio"] = t.secondCpu > 0 ? t.firstCpu / t.secondCpu : 0;
    state.counters["load1"] = t.load;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// While it lives, the file layer's replacements skip their disk flushes: the saves as they were
// before them, in the same binary.
struct FlushesOff {
    FlushesOff()
    {
        Velmora::QuandorFileSystem::singleton().m_replaceFlush = [](Velmora::QuandorFileSystem::ReplaceFlush, int32_t) { return 0; };
    }
    ~FlushesOff() { Velmora::QuandorFileSystem::singleton().m_replaceFlush = nullptr; }
    FlushesOff(const FlushesOff&) = delete;
    FlushesOff& operator=(const FlushesOff&) = delete;
};

constexpr int64_t MB = 1024 * 1024;

// ---- the SEG-Y benchmark file ------------------------------------------------------------------

inline void putBig(unsigned char* p, uint32_t v, int width)
{
    for (int i = 0; i < width; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * (width - 1 - i)));
}

inline uint32_t ibmWord(double v)
{
    if (v == 0.0)
        return 0;
    const uint32_t sign = v < 0 ? 0x80000000u : 0;
    double a = v < 0 ? -v : v;
    int e = 64;
    while (a >= 1.0) {
        a /= 16.0;
        ++e;
    }
    while (a < 1.0 / 16.0) {
        a *= 16.0;
        --e;
    }
    return sign | (uint32_t(e) << 24) | static_cast<uint32_t>(a * 16777216.0);
}

// A big-endian IBM SEG-Y file of traces × samples at 2 ms, tracesPerShot traces per shot with
// the default pre-stack map's shot and station words and coordinates; with extensions, revision
// 2 with that many 240-byte header extensions per trace. Bytes 233-236 hold trace index % 2.
inline void writeSegyBenchFile(const std::string& path, int64_t traces, int samples, int64_t tracesPerShot,
                               int extensions)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::vector<unsigned char> head(3600, 0x40);
    std::fill(head.begin() + 3200, head.end(), 0);
    putBig(&head[3200 + 16], 2000, 2);
    putBig(&head[3200 + 20], static_cast<uint32_t>(samples), 2);
    putBig(&head[3200 + 24], 1, 2);
    if (extensions) {
        head[3500] = 2; // revision 2.0
        putBig(&head[3200 + 306], static_cast<uint32_t>(extensions), 4);
    }
    std::fwrite(head.data(), 1, head.size(), file);

    // A few sample patterns, so that writing stays quick while the words vary.
    std::vector<std::vector<unsigned char>> patterns(16, std::vector<unsigned char>(4 * size_t(samples)));
    for (size_t p = 0; p < patterns.size(); ++p)
        for (int k = 0; k < samples; ++k)
            putBig(&patterns[p][4 * size_t(k)], ibmWord(std::sin(0.01 * k * (p + 1)) * (100.0 + p)), 4);

    const int64_t headerBytes = 240 * (1 + int64_t(extensions));
    const int64_t block = 10000;
    const int64_t record = headerBytes + 4 * int64_t(samples);
    std::vector<unsigned char> out(static_cast<size_t>(block * record));
    for (int64_t start = 0; start < traces; start += block) {
        const int64_t n = std::min(block, traces - start);
        std::fill(out.begin(), out.end(), 0);
        for (int64_t j = 0; j < n; ++j) {
            const int64_t t = start + j;
            unsigned char* h = &out[static_cast<size_t>(j * record)];
            const int64_t shot = t / tracesPerShot;
            const int64_t channel = t % tracesPerShot;
            putBig(h + 8, static_cast<uint32_t>(shot + 1), 4);
            putBig(h + 70, static_cast<uint32_t>(-100) & 0xFFFF, 2);
            putBig(h + 72, static_cast<uint32_t>(50000000 + shot * 2500), 4);
            putBig(h + 76, static_cast<uint32_t>(70000000), 4);
            putBig(h + 80, static_cast<uint32_t>(50000000 + channel * 500), 4);
            putBig(h + 84, static_cast<uint32_t>(70000000 + 1000), 4);
            putBig(h + 114, static_cast<uint32_t>(samples), 2);
            putBig(h + 116, 2000, 2);
            putBig(h + 180, static_cast<uint32_t>(1000 + shot), 4);
            putBig(h + 184, static_cast<uint32_t>(2000 + channel), 4);
            putBig(h + 232, static_cast<uint32_t>(t % 2), 4); // selects every other trace
            for (int x = 1; x <= extensions; ++x) {
                std::memcpy(h + 240 * x + 232, "SEG00001", 8);
                if (x == 1)
                    putBig(h + 240 + 156, static_cast<uint32_t>(extensions), 2);
            }
            std::memcpy(h + headerBytes, patterns[static_cast<size_t>(t % 16)].data(), 4 * size_t(samples));
        }
        std::fwrite(out.data(), 1, static_cast<size_t>(n * record), file);
    }
    std::fclose(file);
}

// Reads the file once, so that the timed passes start from the page cache.
inline void warmFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    std::vector<char> chunk(size_t(64) << 20);
    while (std::fread(chunk.data(), 1, chunk.size(), file) > 0) {
    }
    std::fclose(file);
}

} // namespace QuandorBench
