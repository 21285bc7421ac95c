// The time-window, moveout and statics items: shifts by offset, trend, model and statics
// tables, and the cases that leave a gather alone.
#include "Shared/Base/DataTypeTools.h"
#include "Stream/Stream_ApplyStatics.h"
#include "Stream/Stream_ElevationStatics.h"
#include "Stream/Stream_LMO.h"
#include "Stream/Stream_MoveoutAANS.h"
#include "Stream/Stream_MoveoutDelayTime.h"
#include "Stream/Stream_MoveoutDelayTime_Branch.h"
#include "Stream/Stream_MoveoutTrend.h"
#include "Stream/Stream_MoveoutTrend_Azimuth.h"
#include "Stream/Stream_MoveoutVNS.h"
#include "Stream/Stream_PickShift.h"
#include "Stream/Stream_TimeWindow.h"

#include "DelayTime/Model_DT.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"

// The gather fixtures name variables "slots": they come before the Qt headers of the merge fixture.
#include "StreamItemFixtures.h"

#include "SyntheticMergeFixture.h"
#include "Capture.h"

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Reads each trace's time shift in trace order, widened to double so that a test can compare the
// whole gather with one list.
std::vector<double> shifts(Gather& gather)
{
    std::vector<double> list;
    for (int i = 0; i < gather.traceCount(); ++i)
        list.push_back(gather.getTrace(i, false)->m_timeShift);
    return list;
}

// Builds one trace per value, with that value in the single "Trace" header named by the caller and
// 20 samples of 1. No shift is set here, so an item that passes the gather by leaves every shift
// at 0.
std::shared_ptr<Gather> offsets(const std::vector<double>& values, const char* header = "Offset")
{
    // headerGather takes one row per trace and one value per header, so each value becomes a row
    // of its own.
    std::vector<std::vector<double>> rows;
    for (double v : values)
        rows.push_back({v});
    auto gather = headerGather({{"Trace", header}}, rows);
    for (int i = 0; i < gather->traceCount(); ++i)
        setSamples(gather->getTrace(i, false), std::vector<float>(20, 1.0f));
    return gather;
}

} // namespace

// The shift is minus the travel time in ms: offset 2000 at velocity 4000 takes 0.5 s, hence -500.
// The item changes the gather it is given, so the shifts are read from the input and the result of
// process is not needed.
TEST(StreamMoveoutItems, LinearMoveout)
{
    // In the zero mean case the raw shifts are -250, -500 and -750; taking off their mean of -500
    // leaves 250, 0 and -250. With -9999 in the middle the mean is still -500, now over two
    // traces, and the trace without a distance stays at 0. Velocity 50 is raised to 100, so offset
    // 100 takes 1000 ms and not 2000.
    const struct {
        const char* what;
        std::vector<double> offsets;
        bool zeroMean;
        double velocity;
        std::vector<double> expected;
    } cases[] = {
        {"plain", {2000}, false, 4000, {-500}},
        {"zero mean", {1000, 2000, 3000}, true, 4000, {250, 0, -250}},
        {"velocity raised to 100", {100}, false, 50, {-1000}},
        {"no distance is not moved nor averaged", {1000, -9999, 3000}, true, 4000, {250, 0, -250}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto options = DataStore::instance();
        options->value_putBool("m_chkZeroMean", c.zeroMean);
        options->value_putDouble("Velocity", c.velocity);
        options->value_putBool("m_chkUseDistance", true); // no "Distance": "Offset" serves
        auto gather = offsets(c.offsets);
        makeItem<Stream_LMO>(options)->process(gather);
        EXPECT_EQ(shifts(*gather), c.expected);
        // Each moveout item marks the gather under an index of its own; this one uses 0.
        EXPECT_TRUE(gather->m_moveoutFlags[0]);
    }
    // Without options the velocity is 4000. The trend headers hold the travel time as a positive
    // number, 500, while the shift applied is its negative.
    auto gather = offsets({2000});
    makeItem<Stream_LMO>()->process(gather);
    EXPECT_EQ(column(*gather, "Trace", "Trend_Time"), std::vector<double>({500}));
    EXPECT_EQ(column(*gather, "Trace", "Trend_Velocity"), std::vector<double>({4000}));

    // "Distance" is taken when asked for and present.
    auto options = DataStore::instance();
    options->value_putBool("m_chkUseDistance", true);
    // This gather has no "Offset" header, so the shift of -1000 (4000 at velocity 4000) can come
    // from "Distance" alone.
    auto distance = offsets({4000}, "Distance");
    makeItem<Stream_LMO>(options)->process(distance);
    EXPECT_EQ(shifts(*distance), std::vector<double>({-1000}));

    // Without the header, or without traces: unchanged, no code.
    auto none = offsets({2000}, "Elsewhere");
    makeItem<Stream_LMO>()->process(none);
    EXPECT_EQ(shifts(*none), std::vector<double>({0}));
    // The flags stay empty, not merely false at index 0, when the item finds no header to work
    // from.
    EXPECT_TRUE(none->m_moveoutFlags.empty());
    std::vector<std::string> lines;
    makeItem<Stream_LMO>()->appendDescription(lines);
    EXPECT_EQ(lines, std::vector<std::string>({"Velocity 4000.000000"}));
}

// Unlike the moveout items, this one returns a new gather and leaves its input as it was. With
// default options the window has 200 samples of 4 ms from -400, so its last sample lies at 396.
TEST(StreamMoveoutItems, TimeWindowIsACopy)
{
    auto gather = samplesGather({std::vector<float>(100, 1.0f)}, 2, 10);
    // samplesGather sets the shift to 0, so it has to be changed after the gather is built.
    gather->getTrace(0, false)->m_timeShift = 5;
    auto window = makeItem<Stream_TimeWindow>()->process(gather);
    ASSERT_NE(window, gather);
    auto t = window->getTrace(0, false);
    EXPECT_EQ(t->m_samples->m_length, 200u);
    EXPECT_EQ(t->m_sampleInterval, 4.0f);
    EXPECT_EQ(t->m_initialTime0, -400.0f);
    EXPECT_EQ(t->m_timeShift, 0.0f);
    // The header keeps what the window took out of the trace's timing: time zero 10 plus shift 5
    // gives 15.
    EXPECT_EQ(column(*window, "Trace", "TimeWindow_TimeShift"), std::vector<double>({15}));
    EXPECT_EQ(gather->getTrace(0, false)->m_samples->m_length, 100u);
    EXPECT_EQ(gather->getTrace(0, false)->m_timeShift, 5.0f);
    // The window must have a dictionary of its own; with a shared one, the new header would show
    // up in the input too.
    EXPECT_FALSE(gather->m_dictionary->exists("Trace", "TimeWindow_TimeShift"));
}

TEST(StreamMoveoutItems, TrendItemsOnAMerge)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    // Items reach the merge through the shared data, so every item built on this object sees a
    // trend set on the merge later.
    auto shared = std::make_shared<StreamSharedData>();
    shared->m_merge = f.merge;

    auto bulk = DataStore::instance();
    bulk->value_putDouble("m_leBulk", 10);
    auto plain = offsets({100, 200});
    Stream_MoveoutTrend(shared, bulk).process(plain);
    EXPECT_EQ(shifts(*plain), std::vector<double>({0, 0})); // no trend: no bulk either
    auto azimuthal = offsets({100, 200});
    Stream_MoveoutTrend_Azimuth(shared, bulk).process(azimuthal);
    // The two items differ here: without a trend this one still applies the bulk shift of 10,
    // while the plain item above applies nothing.
    EXPECT_EQ(shifts(*azimuthal), std::vector<double>({10, 10}));

    // A bulk of 0.1 is too small for the azimuth item, which leaves the trace at 0. The plain item
    // below does apply it, so the two must not be given one common threshold.
    auto small = DataStore::instance();
    small->value_putDouble("m_leBulk", 0.1);
    auto unshifted = offsets({100});
    Stream_MoveoutTrend_Azimuth(shared, small).process(unshifted);
    EXPECT_EQ(shifts(*unshifted), std::vector<double>({0}));

    // With a trend (kept, as in a batch run): the plain item takes the small bulk shift, and with
    // every position off shifts nothing more but sets its code.
    auto picked = std::make_shared<MoveoutTrendData>();
    // A straight line through these two points gives 50 at offset 100, far from the 0.1 expected
    // below, so a trend applied by mistake would be noticed.
    auto location = picked->add(0, 0, 100000);
    location->add(0, 0);
    location->add(5000, 2500);
    f.merge->m_moveoutTrend = picked;
    // The positions count as on when their keys are absent, as the description further down shows,
    // so each has to be switched off explicitly.
    for (const char* key : {"CDP", "Shot", "Station"})
        small->value_putBool(key, false);
    Stream_MoveoutTrend trend(shared, small);
    trend.m_tempPicksOn = true;
    auto shifted = offsets({100});
    trend.process(shifted);
    // 0.1 has no exact binary form, so this shift is compared with a tolerance, unlike the whole
    // numbers elsewhere.
    EXPECT_NEAR(shifts(*shifted)[0], 0.1, 1e-6);
    EXPECT_TRUE(shifted->m_moveoutFlags[1]);

    auto noShot = DataStore::instance();
    noShot->value_putBool("Shot", false);
    std::vector<std::string> lines;
    Stream_MoveoutTrend(shared, noShot).appendDescription(lines);
    // Only "Shot" was switched off; the two positions without a key are still listed.
    EXPECT_EQ(lines, std::vector<std::string>({"Use CDP location", "Use Station location"}));
    // The clone must be of the derived class: a clone made by a base class would carry another
    // type name.
    EXPECT_EQ(Stream_MoveoutTrend_Azimuth(shared, noShot).clone()->m_typeName, "Stream_MoveoutTrend_Azimuth");

    // No merge: unchanged.
    auto alone = offsets({100});
    // These are the options that gave a shift of 10 above; only the merge is gone, as makeItem
    // creates fresh shared data.
    makeItem<Stream_MoveoutTrend_Azimuth>(bulk)->process(alone);
    EXPECT_EQ(shifts(*alone), std::vector<double>({0}));
}

namespace {

// Gathers the traces of one shot of the merge. The row is a position in the shot table, from which
// the ShotID is looked up. Items shift and remove traces in place, so tests take a new gather for
// each run; with the same row the trace counts can be compared.
std::shared_ptr<Gather> mergeGather(SyntheticMergeFixture& f, size_t row = 0)
{
    auto shots = f.merge->geometry_Shot();
    const int64_t id = shots->getInt64(row, static_cast<size_t>(shots->column_index("ShotID", DataType::Int64)));
    auto g = Gather::instance();
    capture([&] { f.merge->gather(g, static_cast<long>(id), true, "Shot"); });
    return g;
}

} // namespace

TEST(StreamMoveoutItems, DelayTimeModelItems)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    auto shared = std::make_shared<StreamSharedData>();
    shared->m_merge = f.merge;

    // Names that are too short or cannot name a folder pass the gather, silently, every time.
    for (const char* name : {"", "l", "a/b"}) {
        auto options = DataStore::instance();
        options->value_put("ModelName_DelayTime", name);
        Stream_MoveoutDelayTime item(shared, options);
        auto gather = mergeGather(f);
        // With 150 runs, even a report made only now and then would be counted.
        const Captured c = capture([&] {
            for (int k = 0; k < 150; ++k)
                item.process(gather);
        });
        EXPECT_EQ(c.reports, 0) << name;
        EXPECT_EQ(shifts(*gather), std::vector<double>(size_t(gather->traceCount()), 0.0));
        EXPECT_FALSE(item.model_dt());
        // A name that cannot be used is left in the options and not erased by the item.
        EXPECT_TRUE(options->value_exists("ModelName_DelayTime"));
    }

    // One solved refractor: delay times and velocities of branch 1 on every shot and station.
    f.model->geom_columnInit("DelayTime_1", 10);
    f.model->geom_columnInit("Velocity_1", 2000);
    // Its branch reaches to offset 800 only, so that farther traces lie outside every branch.
    f.model->branch_set(SyntheticMergeFixture::lineBranch(150, 800));
    // The item gets only the model's name, so the columns and the branch have to be saved before
    // it first runs.
    capture([&] { f.model->save_all(); });
    auto options = DataStore::instance();
    options->value_put("ModelName_DelayTime", f.modelName);
    options->value_putBool("m_chkRemoveTraces", false);
    Stream_MoveoutDelayTime item(shared, options);
    // Building the item loads no model; the first process call does, as the check after it shows.
    EXPECT_FALSE(item.model_dt());
    EXPECT_FALSE(item.model_aans());
    auto gather = mergeGather(f);
    const int before = gather->traceCount();
    capture([&] { item.process(gather); });
    ASSERT_TRUE(item.model_dt());
    EXPECT_EQ(gather->traceCount(), before);
    EXPECT_TRUE(gather->m_moveoutFlags[4]);
    // -9999 in this header marks a trace without a prediction, which must keep a shift of 0; any
    // other trace is shifted by minus its prediction.
    const std::vector<double> predicted = column(*gather, "Trace", "PredictedDelayTime");
    const std::vector<double> moved = shifts(*gather);
    int timed = 0;
    for (size_t i = 0; i < predicted.size(); ++i) {
        if (predicted[i] > -9999) {
            EXPECT_NEAR(moved[i], -predicted[i], 1e-3) << i;
            ++timed;
        } else {
            EXPECT_EQ(moved[i], 0) << i;
        }
    }
    // Without this check the loop would also pass if no trace had a prediction at all.
    EXPECT_GT(timed, 0);
    // A clone starts without the loaded model.
    EXPECT_FALSE(item.clone()->model_dt());

    // Removing the traces outside every branch keeps those up to offset 800.
    options->value_putBool("m_chkRemoveTraces", true);
    auto removed = mergeGather(f);
    capture([&] { item.process(removed); });
    EXPECT_GT(removed->traceCount(), 0);
    EXPECT_LT(removed->traceCount(), before);
    // The half unit above 800 leaves room for rounding at the edge of the branch.
    for (const double offset : column(*removed, "Trace", "Offset"))
        EXPECT_LE(offset, 800.5);

    // The branch item applies what is already there.
    auto branchOptions = DataStore::instance();
    branchOptions->value_put("ModelName_DelayTime", f.modelName);
    Stream_MoveoutDelayTime_Branch branch(shared, branchOptions);
    auto two = offsets({100, 200});
    // The predictions are written by hand, so the expected shifts follow from the header: 120
    // gives -120, and -9999 gives 0.
    const int32_t slot = two->m_dictionary->index("Trace", "PredictedDelayTime", DataType::Float64);
    two->getTrace(0, false)->putHeader_Double(slot, 120);
    two->getTrace(1, false)->putHeader_Double(slot, -9999);
    capture([&] { branch.process(two); });
    EXPECT_EQ(shifts(*two), std::vector<double>({-120, 0}));
    EXPECT_TRUE(two->m_moveoutFlags[3]);
    // The model is loaded even though the times come from the header. The flag is 3 here, against
    // 4 for the item that computes the predictions.
    EXPECT_TRUE(branch.model_dt());
}

TEST(StreamStaticsItems, PickShiftAndElevationStatics)
{
    auto picks = offsets({0, 0, 0}, "Pick_User");
    const int32_t slot = picks->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    // A pick of 120 gives -120. Both -9999 and 1 give 0, so a value as small as 1 does not count
    // as a pick.
    const double values[3] = {120, -9999, 1};
    for (int i = 0; i < 3; ++i) {
        picks->getTrace(i, false)->putHeader_Double(slot, values[i]);
        // The starting shift of 30 shows that the item replaces the shift and does not add to it:
        // the results are -120, 0 and 0, not -90, 30 and 30.
        picks->getTrace(i, false)->m_timeShift = 30;
    }
    auto options = DataStore::instance();
    options->value_put("Table", "Trace");
    options->value_put("Column", "Pick_User");
    makeItem<Stream_PickShift>(options)->process(picks);
    EXPECT_EQ(shifts(*picks), std::vector<double>({-120, 0, 0}));

    // Each term is (datum - elevation) / velocity in ms. With datum 100 and velocity 2000, shot
    // elevation 120 gives -10 and station elevation 90 gives 5, together -5. Two equal statics of
    // -5 have a mean of -5, so zero mean leaves 0 on both traces.
    const struct {
        const char* what;
        bool shot, station, zeroMean, withStation;
        std::vector<std::vector<double>> elevations; // shot, station per trace
        std::vector<double> expected;
    } cases[] = {
        {"both terms", true, true, false, true, {{120, 90}}, {-5}},
        {"station only", false, true, false, true, {{120, 90}}, {5}},
        {"zero mean on equal statics", true, true, true, true, {{120, 90}, {120, 90}}, {0, 0}},
        {"no station elevation", true, true, false, false, {{120, 90}}, {-10}},
        {"no value adds no term", true, true, false, true, {{-9999, 90}}, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing header and a value of -9999 are separate cases: here the station header is
        // left out altogether, and the rows below are cut to one value to match.
        std::vector<Header> headers = {{"Shot", "Elevation"}};
        if (c.withStation)
            headers.push_back({"Station", "Elevation"});
        std::vector<std::vector<double>> rows;
        for (const auto& e : c.elevations)
            rows.push_back(c.withStation ? e : std::vector<double>{e[0]});
        auto gather = headerGather(headers, rows);
        auto o = DataStore::instance();
        o->value_putBool("m_chk_shot", c.shot);
        o->value_putBool("m_chk_station", c.station);
        o->value_putBool("m_chk_zero_mean", c.zeroMean);
        o->value_putDouble("m_le_datum", 100);
        o->value_putDouble("m_le_velocity", 2000);
        makeItem<Stream_ElevationStatics>(o)->process(gather);
        EXPECT_EQ(shifts(*gather), c.expected);
    }
}

TEST(StreamStaticsItems, ApplyStaticsReadsModelTablesOncePerChoice)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    auto shared = std::make_shared<StreamSharedData>();
    shared->m_merge = f.merge;

    // The model's "Velocity_0" is 800 on every shot and station: 1600 with both tables.
    auto options = DataStore::instance();
    options->value_put("Model", f.modelName);
    options->value_put("Column", "Velocity_0");
    options->value_putInt32("Type", 0);
    Stream_ApplyStatics item(shared, options);
    auto gather = mergeGather(f);
    capture([&] { item.process(gather); });
    // Statics are added with their own sign, 800 for the shot plus 800 for the station, whereas
    // the moveout items subtract their times.
    EXPECT_EQ(shifts(*gather), std::vector<double>(size_t(gather->traceCount()), 1600.0));
    ASSERT_TRUE(item.m_shotTable);

    // Another column is read before the next gather; one that no table has shifts nothing.
    options->value_put("Column", "Nope");
    auto other = mergeGather(f);
    capture([&] { item.process(other); });
    EXPECT_EQ(shifts(*other), std::vector<double>(size_t(other->traceCount()), 0.0));
    // The cache remembers the column asked for even when no table has it.
    EXPECT_EQ(item.m_cacheColumn, "Nope");

    // A type without a model reads nothing.
    options->value_put("Column", "Velocity_0");
    options->value_putInt32("Type", 5);
    auto none = mergeGather(f);
    capture([&] { item.process(none); });
    EXPECT_EQ(shifts(*none), std::vector<double>(size_t(none->traceCount()), 0.0));
    // The table read for the earlier choice must be dropped, or its statics could be applied under
    // a type that has no model.
    EXPECT_FALSE(item.m_shotTable);

    // A model name that cannot name a folder: one report for the combination.
    options->value_putInt32("Type", 0);
    options->value_put("Model", "../x");
    auto bad = mergeGather(f);
    // The failed choice is remembered like a good one, so the other 149 runs neither try again nor
    // report.
    const Captured c = capture([&] {
        for (int k = 0; k < 150; ++k)
            item.process(bad);
    });
    EXPECT_EQ(c.reports, 1) << c.out;

    // Only a station table: the station statics apply.
    std::filesystem::remove_all(f.modelPath() + "/ShotTable");
    options->value_put("Model", f.modelName);
    auto stationOnly = mergeGather(f);
    capture([&] { item.process(stationOnly); });
    EXPECT_EQ(shifts(*stationOnly), std::vector<double>(size_t(stationOnly->traceCount()), 800.0));
}

namespace {

// A small VNS model of the merge, saved in its folder as the model classes save one.
void makeVnsModel(SyntheticMergeFixture& f, const std::string& name, double statics)
{
    // The folder is made first, as the model is then built on this path.
    std::filesystem::create_directories(f.merge->vns_path(name));
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, -100, 100, 0, 40, 3);
    // The depths are 0, 20 and 40, in step with the 0, 40 and 3 that end the grid's arguments.
    auto depths = Array_Float_1D::instance(3);
    depths->confirm_length(3);
    for (size_t k = 0; k < 3; ++k)
        depths->put(k, 20.0f * static_cast<float>(k));
    capture([&] {
        // The pointer ends with this block, so the tests reach the model by its name and folder.
        // The column gets the same value on every shot and station.
        auto model = std::make_shared<TomoVNS>(f.merge->vns_path(name), name, f.merge->geometry_Shot(),
                                               f.merge->geometry_Station(), grid, depths);
        model->geom_columnInit("Statics_Test", statics);
    });
}

} // namespace

TEST(StreamMoveoutItems, VnsModelFollowsItsName)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    // The two models differ in name and value, so a result shows which one was used.
    makeVnsModel(f, "V1", 7);
    makeVnsModel(f, "V2", 3);
    auto shared = std::make_shared<StreamSharedData>();
    shared->m_merge = f.merge;
    auto options = DataStore::instance();
    options->value_put("ModelName_VNS", "V1");
    Stream_MoveoutVNS item(shared, options);
    auto gather = mergeGather(f);
    capture([&] { item.process(gather); });
    ASSERT_TRUE(item.model_vns());
    EXPECT_EQ(item.model_vns()->m_name, "V1");
    EXPECT_TRUE(gather->m_moveoutFlags[5]);
    EXPECT_TRUE(gather->m_dictionary->exists("Trace", "VNS_Tomo_Prediction"));
    // Holding the first model keeps its address in use; otherwise the second could be created at
    // the same address and the comparison of pointers below would fail by chance.
    const auto first = item.model_vns();
    EXPECT_FALSE(item.clone()->model_vns());

    // The item must compare the name on each run: keeping the loaded model would apply V1 to a
    // gather meant for V2.
    options->value_put("ModelName_VNS", "V2");
    auto second = mergeGather(f);
    capture([&] { item.process(second); });
    ASSERT_TRUE(item.model_vns());
    EXPECT_EQ(item.model_vns()->m_name, "V2");
    EXPECT_NE(item.model_vns(), first);

    // The statics item reads the tables of the VNS model ("Type" 1).
    auto statics = DataStore::instance();
    statics->value_put("Model", "V1");
    statics->value_put("Column", "Statics_Test");
    statics->value_putInt32("Type", 1);
    Stream_ApplyStatics apply(shared, statics);
    auto shifted = mergeGather(f);
    capture([&] { apply.process(shifted); });
    // V1 holds 7 on shots and stations alike, so each trace gets 7 + 7 = 14.
    EXPECT_EQ(shifts(*shifted), std::vector<double>(size_t(shifted->traceCount()), 14.0));
}
