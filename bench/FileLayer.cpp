// The file layer against plain POSIX calls on the same bytes, in the same run: whole-buffer
// saves and whole-file reads, and store files written through a temporary file and a rename.
// Every file lives in a private temporary folder that is removed at exit.

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "BenchFiles.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorBench;

namespace {

std::shared_ptr<Buffer> filledBuffer(uint64_t size)
{
    auto buffer = Buffer::instance(size);
    for (uint64_t i = 0; i < size; i += 4096)
        buffer->m_array[i] = static_cast<unsigned char>(i >> 12);
    return buffer;
}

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
