// The refraction-statics road end to end, each step as a user or a window takes it: a shot-sorted
// SEG-Y file of the synthetic line written by segyio, imported through the runner, first breaks
// picked into the merge, a delay-time model made and solved through the runner, then refractor
// elevations and flat-datum statics on the solved model.

#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include "DatasetSamples.h"
#include "JobTestSupport.h"
#include "SolvedLine.h"
#include "SyntheticMergeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

#ifdef QUANDOR_RUNNER
namespace {

using TrueLine = SyntheticRefractionLine;

// Reads a header table (one trace a line: shot point, station point, shot X, station X, shot
// elevation, station elevation) and writes 50 samples at 2 ms a trace, words at the default
// pre-stack map's bytes: line·1000 + point at 181 and 185, coordinates at 73 and 81 with scalar
// 1 at 71, elevations at 45 (shot) and 41 (station) in hundredths with scalar -100 at 69.
const char* const kWriter = R"PY(
import sys, numpy, segyio
table, path = sys.argv[1], sys.argv[2]
rows = [l.split() for l in open(table) if l.strip()]
spec = segyio.spec()
spec.format = 5
spec.samples = list(range(50))
spec.tracecount = len(rows)
with segyio.create(path, spec) as f:
    f.bin.update({segyio.BinField.Interval: 2000, segyio.BinField.Samples: 50, segyio.BinField.Format: 5})
    for i, r in enumerate(rows):
        sp, rp = int(r[0]), int(r[1])
        f.header[i] = {
            segyio.TraceField.FieldRecord: 1,
            segyio.TraceField.ElevationScalar: -100,
            segyio.TraceField.SourceGroupScalar: 1,
            segyio.TraceField.SourceX: int(round(float(r[2]))),
            segyio.TraceField.SourceY: 0,
            segyio.TraceField.GroupX: int(round(float(r[3]))),
            segyio.TraceField.GroupY: 0,
            segyio.TraceField.SourceSurfaceElevation: int(round(100 * float(r[4]))),
            segyio.TraceField.ReceiverGroupElevation: int(round(100 * float(r[5]))),
            segyio.TraceField.TRACE_SAMPLE_COUNT: 50,
            segyio.TraceField.TRACE_SAMPLE_INTERVAL: 2000,
            181: 1000 + sp,
            185: 1000 + rp,
        }
        f.trace[i] = numpy.sin(numpy.arange(50, dtype=numpy.float32) * 0.3 + i).astype(numpy.float32)
)PY";

} // namespace

TEST(RefractionStaticsRoad, SegyLineToDelayTimeStatics)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    const TrueLine line;
    ASSERT_EQ(line.picks.size(), 2346u);
    const fs::path root = QuandorAppData::singleton().m_quandorPath;

    // ---- the SEG-Y file: 31 shots × 121 traces × 50 samples, shot-sorted --------------------
    const fs::path table = root / "headers.txt";
    {
        std::ofstream out(table);
        out.precision(12);
        for (size_t s = 0; s < line.shotX.size(); ++s)
            for (size_t r = 0; r < line.stationX.size(); ++r)
                out << s + 1 << ' ' << r + 1 << ' ' << line.shotX[s] << ' ' << line.stationX[r] << ' '
                    << TrueLine::surface(line.shotX[s]) << ' ' << TrueLine::surface(line.stationX[r]) << '\n';
    }
    const fs::path file = root / "line.sgy";
    int status = -1;
    const std::string written = runProgram({"/usr/bin/python3", "-c", kWriter, table.string(), file.string()}, &status);
    ASSERT_EQ(status, 0) << written;
    ASSERT_EQ(fs::file_size(file), 3600u + 31u * 121u * (240u + 4u * 50u));

    // ---- the import through the runner with the default pre-stack map ------------------------
    auto map = SegyDictionary::instance();
    map->addPrestack();
    const std::string dictionary = (root / "prestack.csv").string();
    ASSERT_TRUE(map->saveCSV(dictionary));
    auto import = DataStore::instance();
    import->value_put("ClassName", "SegyImportHDF5");
    import->list_put("Files", {file.string()});
    import->value_put("leMergeName", "line");
    import->value_put("cmbQuandorData", root.string());
    import->value_put("Dictionary", dictionary);
    const RunnerResult imported = runRunner(import, reader);
    ASSERT_EQ(imported.status, 0) << imported.out;

    // ---- the picks, written shot by shot as a picking window writes them ----------------------
    auto merge = std::make_shared<Program_Merge>("line", root.string());
    ASSERT_TRUE(merge->valid());
    auto shotTable = merge->geometry_Shot();
    ASSERT_EQ(shotTable->row_count(), 31u);
    ASSERT_EQ(merge->geometry_Station()->row_count(), 121u);
    // Positions and elevations came through the scalars (elevations in hundredths).
    for (const auto& t : {shotTable, merge->geometry_Station()})
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            const double x = lineCell(t, r, "Easting");
            EXPECT_EQ(std::fmod(x, 25.0), 0.0) << t->name() << " " << r;
            EXPECT_NEAR(lineCell(t, r, "Elevation"), TrueLine::surface(x), 0.0051) << t->name() << " " << x;
        }
    std::map<std::pair<int64_t, int64_t>, double> truth; // by (shot index, station index)
    for (const auto& p : line.picks)
        truth[{int64_t(p.shot), int64_t(p.station)}] = p.time;
    size_t picked = 0;
    for (uint64_t row = 0; row < shotTable->row_count(); ++row) {
        const int64_t id = shotTable->getInt64(row, static_cast<size_t>(shotTable->column_index("ShotID", DataType::Int64)));
        auto g = Gather::instance();
        const auto cap = capture([&] { merge->gather(g, static_cast<long>(id), true, "Shot"); });
        ASSERT_EQ(g->traceCount(), 121) << cap.out;
        const int32_t pick = g->m_dictionary->index("Trace", "Pick_User", DataType::FloatIEEE);
        for (int i = 0; i < g->traceCount(); ++i) {
            const double sx = g->headerDouble(i, "Shot", "Easting");
            const double rx = g->headerDouble(i, "Station", "Easting");
            // The samples segyio wrote for this shot and station: sin(0.3 k + file trace number),
            // worked in float as NumPy works it, within the dataset's 16-bit step.
            const long fileTrace = std::lround(sx / 100) * 121 + std::lround(rx / 25);
            std::vector<double> samples(50);
            for (int k = 0; k < 50; ++k)
                samples[size_t(k)] = std::sin(double(float(k) * 0.3f + float(fileTrace)));
            const SampleComparison c = compareDatasetSamples(g->getTrace(i, false)->m_samples, samples, 1e-6);
            EXPECT_TRUE(c.ok()) << "shot " << id << " trace " << i << ": " << c.text;
            const auto it = truth.find({std::lround(sx / 100), std::lround(rx / 25)});
            if (it == truth.end())
                continue;
            auto t = g->getTrace(i, false);
            t->putHeader_Double(pick, it->second);
            t->m_flags["PickModified"] = true;
            ++picked;
        }
        const auto written = capture([&] { merge->gather_merge_picks(g, "Pick_User", false); });
        ASSERT_EQ(written.reports, 0) << written.out;
    }
    ASSERT_EQ(picked, 2346u);

    // ---- the model, made as the analysis window makes a new one ------------------------------
    {
        const std::string folder = merge->path_sub("DelayTime") + "/line";
        fs::create_directories(folder);
        auto grid = std::make_shared<ModelGrid>();
        grid->set(-100, -100, 50, 0, 65, 5);
        auto model = std::make_shared<Model_DT>(folder, "line", merge->geometry_Shot(), merge->geometry_Station(), grid);
        model->branch_set(SyntheticMergeFixture::lineBranch());
        model->geom_columnInit("Velocity_0", 800);
        model->save_all();
    }
    merge.reset();

    // ---- the delay-time run through the runner -----------------------------------------------
    auto options = DataStore::instance();
    options->value_put("ClassName", "DelayTimeJob_BigData");
    options->value_put("DTA_Analysis", "DTA_Analysis_Sequence");
    options->value_put("Merge_Name", "line");
    options->value_put("QuandorPath", root.string());
    options->value_put("ModelName_DelayTime", "line");
    options->value_put("Pick_Name", "Pick_User");
    const RunnerResult solved = runRunner(options, reader);
    ASSERT_EQ(solved.status, 0) << solved.out.substr(0, 20000);
    EXPECT_EQ(finishedResult(solved), "Success");

    // ---- exact: what the run left in the model -----------------------------------------------
    merge = std::make_shared<Program_Merge>("line", root.string());
    auto model = merge->delayTime("line", true);
    ASSERT_TRUE(model);
    auto shots = model->m_shotTable, stations = model->m_stationTable;
    for (const auto& t : {shots, stations}) {
        // The new model made DelayTime_1 and Velocity_1 as Double; the run keeps their type.
        EXPECT_EQ(t->column_datatype("DelayTime_1"), DataType::Float64) << t->name();
        EXPECT_EQ(t->column_datatype("Velocity_1"), DataType::Float64) << t->name();
        EXPECT_EQ(t->column_datatype("Error_1"), DataType::FloatIEEE) << t->name();
        EXPECT_EQ(t->column_datatype("Count_1"), DataType::FloatIEEE) << t->name();
        EXPECT_EQ(t->column_datatype("GeometryError_Azimuth"), DataType::Float64) << t->name();
        EXPECT_EQ(t->column_datatype("GeometryError_Distance"), DataType::Float64) << t->name();
    }
    expectIsotropicSolutionGrids(*model);
    expectFinishedRunOptions(*model->m_options, false);
    if (fs::exists(root / "ScratchDisk")) {
        for (const auto& e : fs::directory_iterator(root / "ScratchDisk"))
            EXPECT_NE(e.path().filename().string().rfind("temp_", 0), 0u) << e.path();
    }

    // ---- within tolerance: every pick, the refractor velocity, the delay times ---------------
    expectLineSolved(line, shots, stations);

    // ---- statics: refractor elevations and flat-datum statics, saved and read back ------------
    model->model_computeRefractorElevations();
    for (const auto& t : {shots, stations})
        for (uint64_t r = 0; r < t->row_count(); ++r)
            EXPECT_NEAR(lineCell(t, r, "Elevation_1"), TrueLine::RefractorElevation, 0.5) << t->name() << " " << r;
    DelayTimeMath statics;
    statics.m_maxBranch = 1;
    statics.statics_PrepareFlatIntDatum(model, 70);
    statics.statics_PrepareFlatFinalDatum(model, 70);
    statics.statics_compute(model, "Statics_DT", 2400);
    std::map<std::string, std::vector<double>> computed;
    for (const auto& t : {shots, stations})
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            const double x = lineCell(t, r, "Easting");
            EXPECT_NEAR(lineCell(t, r, "Statics_DT"), TrueLine::trueStatic(x, 70, 2400), 0.5) << t->name() << " " << x;
            computed[t->name()].push_back(lineCell(t, r, "Statics_DT"));
        }
    model->geom_columnSave("Statics_DT");
    model.reset();
    merge = std::make_shared<Program_Merge>("line", root.string());
    auto reread = merge->delayTime("line", true);
    ASSERT_TRUE(reread);
    for (const auto& t : {reread->m_shotTable, reread->m_stationTable}) {
        ASSERT_TRUE(t->column_exists("Statics_DT")) << t->name();
        std::vector<double> back;
        for (uint64_t r = 0; r < t->row_count(); ++r)
            back.push_back(lineCell(t, r, "Statics_DT"));
        EXPECT_EQ(back, computed[t->name()]) << t->name();
    }
}
#endif
