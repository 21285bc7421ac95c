// Every option of the delay-time dialogs whose job ends with the large-merge job's least-squares
// updates still changes the saved model, or its control says when it cannot: each option is
// changed alone from the window's values, on a line whose refractor velocity rises along it
// (GradientRefractionLine.h), and the saved delay times and velocities are compared with those of
// the run with the window's values. The velocity-only update's minimum fold reaches the answer
// only through the standard velocity pass, which the job takes back when it raised the misfit:
// then it has no effect, as its tooltip says. The table of how far each option moves the answer
// is printed.

#include "DelayTime/DelayTime_VelocityLimits.h"
#include "DelayTime/DelayTime_VelocityLimits_Entry.h"
#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include "GradientRefractionLine.h"
#include "JobTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

#ifdef QUANDOR_RUNNER
namespace {

// The saved delay times and velocities of branch 1, shots then stations.
struct Saved {
    std::vector<double> delay, velocity;
};

Saved saved(const std::shared_ptr<Program_Merge>& merge, const std::string& name)
{
    Saved s;
    auto model = merge->delayTime(name, true);
    if (!model)
        return s;
    for (const auto& t : {model->m_shotTable, model->m_stationTable})
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            s.delay.push_back(t->getDouble(r, static_cast<size_t>(t->column_index("DelayTime_1", DataType::Float64))));
            s.velocity.push_back(t->getDouble(r, static_cast<size_t>(t->column_index("Velocity_1", DataType::Float64))));
        }
    return s;
}

// The largest change of a row that holds a value in both.
double largest(const std::vector<double>& a, const std::vector<double>& b)
{
    double most = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] > -1000 && b[i] > -1000)
            most = std::max(most, std::fabs(a[i] - b[i]));
    return most;
}

// The velocity limits record with branch 1 limited to [low, high].
void limitBranch1(DataStore& o, double low, double high)
{
    DelayTime_VelocityLimits limits;
    auto e = limits.get(1);
    e->Apply = true;
    e->Minimum = low;
    e->Maximum = high;
    auto written = Buffer::instance(0);
    limits.serialize(written);
    auto record = std::make_shared<Buffer>(written->m_array, written->m_position);
    record->m_position = 0;
    o.buffer_put("DTVL", record);
}

} // namespace

TEST(DelayTimeOptionsEffect, EveryOptionStillMovesTheSavedAnswer)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    GradientRefractionLine line(150);
    GradientRefractionRoad road(line, QuandorAppData::singleton().m_quandorPath, "effects");
    ASSERT_EQ(road.build(reader), "");
    int made = 0;
    // A new model solved by the standard sequence with the window's values changed by `change`.
    const auto solve = [&](const std::function<void(DataStore&)>& change) {
        const std::string name = "m" + std::to_string(made++);
        road.createModel(name);
        road.setWaterVelocity(name, 1501);
        auto options = road.standardOptions(name, "DelayTimeJob_BigData", "100");
        if (change)
            change(*options);
        const RunnerResult run = runRunner(options, reader);
        EXPECT_EQ(finishedResult(run), "Success") << name << run.out.substr(0, 4000);
        return name;
    };
    const auto put = [](const char* key, const char* value) {
        return [key, value](DataStore& o) { o.value_put(key, value); };
    };
    std::ostringstream table;
    table << "option (changed alone)                      largest change: delay time ms, velocity m/s\n";
    // Whether the option moved the answer; a row of the table either way.
    const auto moved = [&](const std::string& label, const Saved& a, const Saved& b) {
        char text[200];
        std::snprintf(text, sizeof text, "%-44s %10.4f %10.3f\n", label.c_str(), largest(a.delay, b.delay),
                      largest(a.velocity, b.velocity));
        table << text;
        // A change of a ten-thousandth of a millisecond or two thousandths of a metre per second
        // at least: ten times the float rounding of the saved columns (about 2 ms and 2500 m/s).
        return largest(a.delay, b.delay) > 1e-4 || largest(a.velocity, b.velocity) > 2e-3;
    };

    // ---- the standard dialog (the large-merge job's sequence) -------------------------------
    const Saved base = saved(road.merge(), solve(nullptr));
    ASSERT_FALSE(base.delay.empty());
    struct Change {
        const char* label;
        std::function<void(DataStore&)> change;
    };
    const std::vector<Change> standard = {
        {"minimum fold 20 (window: 5)", put("leMinFold", "20")},
        {"smoothing 20 % (window: 100 %)", put("leSmoothPercent", "20")},
        {"smoothing radius 1000 (window: percent)",
         [](DataStore& o) {
             o.value_putInt32("combo_smooth_method", 1);
             o.value_put("leSmoothRadius", "1000");
         }},
        {"no compression (window: nonlinear)", [](DataStore& o) { o.value_putInt32("comboCompression", 0); }},
        {"linear compression (window: nonlinear)", [](DataStore& o) { o.value_putInt32("comboCompression", 1); }},
        {"nonlinear factor 3 (window: 1)", put("leNonlinearCompression", "3.0")},
        {"compress after gradient update", [](DataStore& o) { o.value_putBool("chkCompressAfterGrad", true); }},
        {"velocity limits 2300-2700 on branch 1", [](DataStore& o) { limitBranch1(o, 2300, 2700); }},
    };
    for (const Change& c : standard)
        EXPECT_TRUE(moved(c.label, base, saved(road.merge(), solve(c.change)))) << c.label;

    // ---- the delay-only and velocity-only dialogs, each from the same solved model ----------
    struct Partial {
        const char* label;
        bool velocity;
        const char* key;
        const char* value;
    };
    for (const Partial& p : {Partial{"delay-only: minimum fold 20 (window: 5)", false, "leMinFold", "20"},
                             Partial{"velocity-only: minimum fold 20 (window: 5)", true, "leMinFold", "20"},
                             Partial{"velocity-only: smoothing 3000 (window: 1000)", true, "leSmooth", "3000"}}) {
        std::vector<Saved> ends;
        bool takenBack = true;
        for (bool changed : {false, true}) {
            const std::string name = solve(nullptr);
            auto options = road.partialOptions(name, p.velocity);
            if (changed)
                options->value_put(p.key, p.value);
            const RunnerResult run = runRunner(options, reader);
            EXPECT_EQ(finishedResult(run), "Success") << p.label << run.out.substr(0, 4000);
            ends.push_back(saved(road.merge(), name));
            takenBack = takenBack && run.out.find("the velocities it started with are kept") != std::string::npos;
        }
        const bool velocityFold = p.velocity && std::string(p.key) == "leMinFold";
        const bool changedIt = moved(p.label, ends[0], ends[1]);
        if (velocityFold && !changedIt)
            table << "  (the standard velocity pass was taken back in both runs: " << (takenBack ? "yes" : "no") << ")\n";
        EXPECT_TRUE(changedIt || (velocityFold && takenBack)) << p.label;
    }
    std::cout << table.str();
}
#endif
