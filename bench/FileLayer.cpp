// The file layer against plain POSIX calls on the same bytes, in the same run: whole-buffer
// saves and whole-file reads, and store files written through a temporary file and a rename.
// Every file lives in a private temporary folder that is removed at exit.

#include "Shared/Buffer.h"
#include "Shared/DataStore.h"
#include "Shared/QuandorFileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

using namespace Velmora;

namespace {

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
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

const BenchFolder& folder()
{
    static BenchFolder instance;
    return instance;
}

std::shared_ptr<Buffer> filledBuffer(uint64_t size)
{
    auto buffer = Buffer::instance(size);
    for (uint64_t i = 0; i < size; i += 4096)
        buffer->m_array[i] = static_cast<unsigned char>(i >> 12);
    return buffer;
}

bool posixWrite(const std::string& path, const unsigned char* bytes, uint64_t size)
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

// Plain read of a whole file into memory allocated for it.
uint64_t posixRead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[static_cast<uint64_t>(size)]);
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

using Clock = std::chrono::steady_clock;

// Runs the file layer's step and the plain step in alternating order each iteration and
// reports both times and their ratio; the iteration time is the file layer's.
void sideBySide(benchmark::State& state, uint64_t bytes, const std::function<void()>& layer,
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

void BM_Save(benchmark::State& state)
{
    const uint64_t size = static_cast<uint64_t>(state.range(0)) * MB;
    auto buffer = filledBuffer(size);
    const std::string layerPath = folder().file("save_layer.bin");
    const std::string plainPath = folder().file("save_posix.bin");
    sideBySide(
        state, size, [&] { QuandorFileSystem::singleton().buffer_save(layerPath, buffer, false); },
        [&] {
            if (!posixWrite(plainPath, buffer->m_array, size))
                state.SkipWithError("write failed");
        });
    std::remove(layerPath.c_str());
    std::remove(plainPath.c_str());
}

void BM_Read(benchmark::State& state)
{
    const uint64_t size = static_cast<uint64_t>(state.range(0)) * MB;
    const std::string path = folder().file("read.bin");
    QuandorFileSystem::singleton().buffer_save(path, filledBuffer(size), false);
    sideBySide(
        state, size,
        [&] {
            auto buffer = QuandorFileSystem::singleton().buffer_read_file(path);
            benchmark::DoNotOptimize(buffer->m_array);
        },
        [&] {
            if (posixRead(path) != size)
                state.SkipWithError("read failed");
        });
    std::remove(path.c_str());
}

// A store of state.range(0) kilobytes: a few options and one buffer value.
std::shared_ptr<DataStore> storeOf(int64_t kilobytes)
{
    auto store = DataStore::instance();
    for (int i = 0; i < 20; ++i)
        store->value_putInt32("Option" + std::to_string(i), i);
    store->buffer_put("Data", filledBuffer(static_cast<uint64_t>(kilobytes) * 1024));
    return store;
}

// The plain side builds the same record the same way and writes it straight over its target.
void BM_StoreSave(benchmark::State& state)
{
    auto store = storeOf(state.range(0));
    const std::string layerPath = folder().file("store_layer.ds");
    const std::string plainPath = folder().file("store_posix.ds");
    sideBySide(
        state, static_cast<uint64_t>(state.range(0)) * 1024,
        [&] { QuandorFileSystem::singleton().dataStore_save(layerPath, store); },
        [&] {
            auto buffer = Buffer::instance(1000);
            store->serialize(buffer);
            if (!posixWrite(plainPath, buffer->m_array, buffer->m_arrayLength))
                state.SkipWithError("write failed");
        });
    std::remove(layerPath.c_str());
    std::remove(plainPath.c_str());
}

} // namespace

BENCHMARK(BM_Save)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Read)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_StoreSave)->Arg(10)->Arg(64 * 1024)->Unit(benchmark::kMillisecond)->UseManualTime();
