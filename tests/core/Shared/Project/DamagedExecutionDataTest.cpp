// The damaged execution data: the store a window writes for the job it launches, truncated and
// with single bytes overwritten, read from the data root as the started process reads it, in a
// child process under an address-space limit and a time bound. A file cut short must be
// reported, and a store whose read reported must not say it read whole, so that the started
// process can tell half its parameters from all of them.

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A data root holding the execution data of a SEG-Y import: class, merge, files and a tree of
// options.
const std::filesystem::path& rootFolder()
{
    static TempDir dir;
    static const std::filesystem::path folder = [] {
        const auto f = dir / "root";
        std::filesystem::create_directories(f);
        auto store = DataStore::instance();
        store->value_put(WG::ClassName, "SegyImportHDF5");
        store->value_put("Merge_Name", "Line 12");
        store->list_put("Files", {"/data/a.sgy", "/data/b.sgy"});
        store->tree_get("Options")->value_putInt32("Threads", 4);
        capture([&] { QuandorFileSystem::singleton().dataStore_save((f / "execution.data").string(), store); });
        return f;
    }();
    return folder;
}

FolderRead readExecutionData(const std::filesystem::path& folder)
{
    FolderRead r;
    const int64_t before = Errors::singleton().count();
    unsetenv(QuandorAppData::ExecutionDataVariable);
    QuandorAppData& app = QuandorAppData::singleton();
    app.m_quandorPath = folder.string();
    const auto store = app.executionData_Read();
    if (!store) {
        r.refused = true;
        return r;
    }
    if (store->m_readOk && Errors::singleton().count() > before)
        r.fault = "the read reported, yet the store says it read whole";
    r.refused = !store->m_readOk;
    return r;
}

} // namespace

class DamagedExecutionDataSweep : public testing::TestWithParam<SweepRow> {};

TEST_P(DamagedExecutionDataSweep, EveryDamagedCopy)
{
    sweepKind(GetParam().make(), kDesignedFatal);
}

INSTANTIATE_TEST_SUITE_P(ExecutionData, DamagedExecutionDataSweep,
                         testing::Values(SweepRow{"Store",
                                                  [] {
                                                      // The file is padded after its record.
                                                      const auto& root = rootFolder();
                                                      return folderFileKind(root, "execution.data", readExecutionData,
                                                                            storeLength(root / "execution.data"));
                                                  }}),
                         sweepRowName);
