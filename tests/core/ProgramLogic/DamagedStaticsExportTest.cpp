// The statics export over damaged model tables: what the export reads (a model's shot table
// folder, its catalogue and its statics column) truncated and with single bytes overwritten,
// each damaged copy put in a fresh copy of the model folder and exported as the statics button
// does, in a child process under an address-space limit and a time bound. The export writes text
// for other programs and reads nothing back, so the damage that matters is in its input: it must
// neither crash nor export a cut table without a report.

#include "MergeEditFixture.h"

#include "DamageSweep.h"
#include "FileContents.h"
#include "Shared/Base/DataTypeTools.h"

#include <filesystem>
#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorTest;
using namespace MergeEditFixture;

namespace {

namespace fs = std::filesystem;

// A merge for the export to run on, made in the test process before any sweep child.
Program_Merge& merge()
{
    static MergeFixture fixture;
    return *fixture.merge;
}

std::shared_ptr<Table> modelTable(const std::string& name)
{
    auto t = Table::instance(name);
    const auto id = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
    const auto statics = static_cast<size_t>(t->column_index("Statics_Final", DataType::Float64));
    const auto easting = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    for (size_t r = 0; r < 3; ++r) {
        t->row_add();
        t->putInt64(r, id, 100 + static_cast<int64_t>(r));
        t->putDouble(r, statics, 1.5 * static_cast<double>(r) - 2);
        t->putDouble(r, easting, 5000 + 25.0 * static_cast<double>(r));
    }
    return t;
}

// A model folder with a statics column in both tables.
const fs::path& modelFolder()
{
    static TempDir dir;
    static const fs::path folder = [] {
        const auto f = dir / "A";
        fs::create_directories(f);
        capture([&] {
            TableFileManager((f / "ShotTable").string(), "Shot").table_save(modelTable("Shot"));
            TableFileManager((f / "StationTable").string(), "Station").table_save(modelTable("Station"));
        });
        return f;
    }();
    return folder;
}

std::string staticsColumnFile()
{
    for (const auto& entry : fs::directory_iterator(modelFolder() / "ShotTable"))
        if (entry.path().filename().string().rfind("Statics_Final", 0) == 0)
            return "ShotTable/" + entry.path().filename().string();
    return {};
}

// The model exported into a folder beside it; no statics file is a refused model.
FolderRead exportModel(const fs::path& folder)
{
    FolderRead r;
    const auto out = folder.parent_path() / "export";
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out, ec);
    merge().statics_export_model("DelayTime", "A", folder.string(), out.string());
    r.refused = !fs::exists(out / "DelayTime___A___Final___shot.csv");
    return r;
}

RecordKind exportKind(const std::string& file)
{
    merge();
    return folderFileKind(modelFolder(), file, exportModel);
}

} // namespace

class DamagedStaticsExportSweep : public testing::TestWithParam<SweepRow> {};

TEST_P(DamagedStaticsExportSweep, EveryDamagedCopy)
{
    sweepKind(GetParam().make(), kDesignedFatal);
}

INSTANTIATE_TEST_SUITE_P(ModelTables, DamagedStaticsExportSweep,
                         testing::Values(SweepRow{"Catalogue", [] { return exportKind("ShotTable/columns.bin"); }},
                                         SweepRow{"StaticsColumn", [] { return exportKind(staticsColumnFile()); }}),
                         sweepRowName);
