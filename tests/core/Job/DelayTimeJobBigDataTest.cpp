// The large-merge delay-time job, run through execute in the test process on the synthetic
// merge: what it solves, what it writes into the model, and how it refuses and fails.

#include "Job/DelayTime/DelayTimeJob_BigData.h"

#include "DelayTime/Branch.h"
#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/DelayTime_VelocityLimits.h"
#include "DelayTime/DelayTime_VelocityLimits_Entry.h"
#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Array_Float_2D.h"
#include "Shared/Buffer.h"
#include "Shared/DataStore.h"
#include "Shared/Table.h"
#include "Shared/Tools_System.h"

#include "JobTestSupport.h"
#include "SyntheticMergeFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using TrueLine = SyntheticRefractionLine;

// The job with its status comments in view.
struct TestJob : DelayTimeJob_BigData {
    TestJob() : DelayTimeJob_BigData(true) {}
    using Job_Base::m_statusComments;
};

struct RunResult {
    std::string result;
    std::vector<std::string> comments;
    Captured cap;
};

RunResult runJob(const std::shared_ptr<DataStore>& options)
{
    RunResult r;
    r.cap = capture([&] {
        auto job = std::make_unique<TestJob>();
        job->execute(options);
        r.result = job->status_Get("Result");
        r.comments = job->m_statusComments;
    });
    return r;
}

std::shared_ptr<Model_DT> reopen(const SyntheticMergeFixture& f, std::shared_ptr<Program_Merge>& holder)
{
    holder = std::make_shared<Program_Merge>(f.mergeName, f.root);
    return holder->delayTime(f.modelName, true);
}

double cell(const std::shared_ptr<Table>& t, uint64_t row, const std::string& name)
{
    return t->getDouble(row, static_cast<size_t>(t->column_index(name, 6)));
}

} // namespace

// The sequence on the line recovers the truth: picks, refractor velocity and delay times.
TEST(DelayTimeJobBigData, SequenceSolvesTheLine)
{
    EventReader events;
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    f.model.reset();
    const RunResult run = runJob(f.options());
    ASSERT_EQ(run.result, "Success") << run.cap.out.substr(0, 20000);
    EXPECT_TRUE(f.scratchLeft().empty());

    std::shared_ptr<Program_Merge> merge;
    auto model = reopen(f, merge);
    ASSERT_TRUE(model);
    auto shots = model->m_shotTable, stations = model->m_stationTable;
    for (const auto& t : {shots, stations}) {
        // DelayTime_1 and Velocity_1 keep the type the new model gave them.
        for (const char* name : {"Error_1", "Count_1"})
            EXPECT_EQ(t->column_datatype(name), 4) << name;
        EXPECT_EQ(t->column_datatype("GeometryError_Azimuth"), 6);
        EXPECT_EQ(t->column_datatype("GeometryError_Distance"), 6);
    }
    for (const char* name : {"Velocity_1", "DelayTime_1", "Anisotropy_Percent_1", "Anisotropy_Azimuth_1"})
        EXPECT_TRUE(model->grid_exists(name)) << name;
    auto anis = model->grid_get("Anisotropy_Percent_1");
    ASSERT_TRUE(anis);
    for (int32_t i = 0; i < anis->m_length1; ++i)
        for (int32_t j = 0; j < anis->m_length2; ++j)
            ASSERT_EQ(anis->m_data[i][j], 0.0f);
    EXPECT_FALSE(model->m_options->value_getBool("Analysis_UseGrid", true));
    EXPECT_FALSE(model->m_options->value_getBool("Analysis_Anisotropy", true));
    EXPECT_FALSE(model->m_options->value_getBool("SolutionDirty", true));
    EXPECT_TRUE(model->m_options->value_getBool("ModelDirty", false));
    EXPECT_TRUE(model->m_options->value_exists("UpdateError"));
    EXPECT_TRUE(model->m_options->value_exists("UpdateTime"));

    // Every pick within 0.5 ms, no constant removed; the merge orders its rows its own way.
    auto rowAt = [](const std::shared_ptr<Table>& t, double x) {
        for (uint64_t r = 0; r < t->row_count(); ++r)
            if (std::fabs(cell(t, r, "Easting") - x) < 1e-6)
                return r;
        return uint64_t{0};
    };
    double worst = 0;
    for (const auto& p : f.line.picks) {
        const uint64_t s = rowAt(shots, f.line.shotX[size_t(p.shot)]);
        const uint64_t r = rowAt(stations, f.line.stationX[size_t(p.station)]);
        const double ds = cell(shots, s, "DelayTime_1");
        const double dr = cell(stations, r, "DelayTime_1");
        const double vs = cell(shots, s, "Velocity_1");
        const double vr = cell(stations, r, "Velocity_1");
        const double x = std::fabs(f.line.stationX[size_t(p.station)] - f.line.shotX[size_t(p.shot)]);
        worst = std::max(worst, std::fabs(ds + dr + 1000 * x / (0.5 * (vs + vr)) - p.time));
    }
    EXPECT_LT(worst, 0.5);
    for (const auto& [t, xs] : {std::pair{shots, &f.line.shotX}, std::pair{stations, &f.line.stationX}})
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            const double x = cell(t, r, "Easting");
            EXPECT_NEAR(cell(t, r, "Velocity_1"), 2400, 12) << t->name() << " " << x;
            EXPECT_NEAR(cell(t, r, "DelayTime_1"), TrueLine::delay(x), 0.5) << t->name() << " " << x;
        }
}
