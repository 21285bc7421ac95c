// Damaged files of the seismic stores: a dataset's trace store and the two files of a gather
// store (its lookup and its data). Each file, written by the store's own writer, is truncated
// and has single bytes overwritten; every damaged copy is put in a fresh copy of the good folder
// and read there as the system reads it, in a child process under an address-space limit and a
// time bound. A file cut short must be reported or refused, never read as whole.

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Seismic/GatherStorageManager.h"
#include "Seismic/TensorSeismic.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/FileWrapper.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "TestSupport.h"
#include "TraceStoreFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Traces of one shot, samples a slow wave, each with its station and a pick.
std::shared_ptr<Gather> shot(int64_t id, int count, int samples)
{
    std::vector<TraceSpec> traces;
    for (int i = 0; i < count; ++i) {
        TraceSpec spec;
        spec.ints[{"Shot", "ShotID"}] = id;
        spec.ints[{"Shot", "LineNumber"}] = 10;
        spec.ints[{"Shot", "PointNumber"}] = id;
        spec.ints[{"Shot", "PointIndex"}] = 1;
        spec.ints[{"Station", "StationID"}] = 500 + i;
        spec.doubles[{"Trace", "Pick_User"}] = 40.0 + i;
        for (int s = 0; s < samples; ++s)
            spec.samples.push_back(static_cast<float>(std::sin(0.4 * s + static_cast<double>(id + i))));
        traces.push_back(spec);
    }
    return makeGather(traces);
}

// ---- the trace store ------------------------------------------------------------------------------

// Three traces of eight samples.
const std::filesystem::path& traceStoreFolder()
{
    static TempDir dir;
    static const std::filesystem::path folder = [] {
        const auto f = dir / "traces";
        std::filesystem::create_directories(f);
        capture([&] {
            TensorSeismic store((f / "store.bin").string(), 1001, 2.0f, 8);
            store.appendEnsemble(shot(1, 3, 8));
            store.finishAppendingEnsembles();
        });
        return f;
    }();
    return folder;
}

// The store opened, every trace read one by one and as a block.
FolderRead readTraceStore(const std::filesystem::path& folder)
{
    FolderRead r;
    const std::string path = (folder / "store.bin").string();
    TensorSeismic store(path);
    if (!store.m_valid) {
        r.refused = true;
        return r;
    }
    auto file = std::make_shared<FileWrapper>(path);
    auto trace = std::make_shared<Trace>(8, 4, 0.0f, 2.0f);
    bool all = true;
    for (int64_t i = 0; i < store.m_traceCount && i < 100; ++i)
        all = store.readTrace(i, file, trace) && all;
    if (store.m_traceCount > 0 && store.consective_read(0, store.m_traceCount))
        for (int64_t i = 0; i < store.m_traceCount && i < 100; ++i)
            all = store.readTrace_consecutive(i, trace) && all;
    if (trace->m_samples->m_length > 1000)
        r.fault = "a trace of " + std::to_string(trace->m_samples->m_length) + " samples";
    r.refused = !all;
    return r;
}

// ---- the gather store -----------------------------------------------------------------------------

// Two shots, of three and two traces.
const std::filesystem::path& gatherStoreFolder()
{
    static TempDir dir;
    static const std::filesystem::path folder = [] {
        const auto f = dir / "gathers";
        std::filesystem::create_directories(f);
        capture([&] {
            GatherStorageManager store(f.string(), "Shot", 2, false);
            store.append_gather(shot(1, 3, 6));
            store.append_gather(shot(3, 2, 6));
            store.save_lookup();
        });
        return f;
    }();
    return folder;
}

// The store opened and each gather it lists read with its samples.
FolderRead readGatherStore(const std::filesystem::path& folder)
{
    FolderRead r;
    GatherStorageManager store(folder.string(), "Shot", 2, false);
    if (store.m_entries.empty()) {
        r.refused = true;
        return r;
    }
    for (const auto& [id, entry] : store.m_entries) {
        auto gather = store.gather(id, true);
        if (!gather) {
            r.refused = true;
            continue;
        }
        if (gather->traceCount() > 100)
            r.fault = "a gather of " + std::to_string(gather->traceCount()) + " traces";
        for (int t = 0; t < gather->traceCount(); ++t)
            if (gather->getTrace(t, false)->m_samples->m_length > 1000)
                r.fault = "a trace of " + std::to_string(gather->getTrace(t, false)->m_samples->m_length) + " samples";
    }
    return r;
}

} // namespace

class DamagedStoreSweep : public testing::TestWithParam<SweepRow> {};

TEST_P(DamagedStoreSweep, EveryDamagedCopy)
{
    sweepKind(GetParam().make(), kDesignedFatal);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, DamagedStoreSweep,
    testing::Values(SweepRow{"TraceStore", [] { return folderFileKind(traceStoreFolder(), "store.bin", readTraceStore); }},
                    SweepRow{"GatherLookup",
                             [] { return folderFileKind(gatherStoreFolder(), "Shot_lookup.bin", readGatherStore); }},
                    SweepRow{"GatherData",
                             [] { return folderFileKind(gatherStoreFolder(), "Shot_data.bin", readGatherStore); }}),
    sweepRowName);
