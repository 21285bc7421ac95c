// The neural picking item against the stand-in service on 127.0.0.1: when it sends nothing,
// the picks it writes on both paths, and that no fault of the service ends the run.
#include "Stream/Stream_Sorvane_Block.h"

#include "Gather/sorvane.h"
#include "Gather/StreamBatchPickData.h"
#include "Shared/Project/QuandorAppData.h"

#include "Capture.h"
#include "SorvaneFixture.h"
#include "StreamItemFixtures.h"

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::shared_ptr<DataStore> itemOptions(RunningStandIn& service, const std::string& model, bool moveout)
{
    auto options = DataStore::instance();
    options->value_put("m_leIP", service->brokerAddress());
    options->value_put("Model_Name", model);
    options->value_putBool("Model_Moveout", moveout);
    options->list_put("listName", {"gpu0"});
    options->list_put("listHost", {"127.0.0.1"});
    options->list_put("listAddress", {service->workerAddress()});
    return options;
}

std::shared_ptr<Gather> gatherAt(const std::vector<int>& peaks, float interval, float time0 = 0)
{
    auto gather = peakGather(peaks, 100, interval);
    for (int i = 0; i < gather->traceCount(); ++i)
        gather->getTrace(i, false)->m_initialTime0 = time0;
    return gather;
}

} // namespace

TEST(StreamSorvaneItem, CasesThatSendNothing)
{
    SorvaneSettingsGuard guard;
    RunningStandIn service;
    // Without a model the gather passes unpicked, with one line that says why.
    for (const char* name : {"", "m"}) {
        auto item = makeItem<Stream_Sorvane_Block>(itemOptions(service, name, false));
        auto gather = gatherAt({10, 20}, 2);
        const Captured c = capture([&] { EXPECT_EQ(item->process(gather), gather); });
        EXPECT_EQ(c.out, "Stream_Sorvane_Block::process  no model chosen: reload the models in the item's editor "
                         "and choose one; the gather goes on without picks\n")
            << "model \"" << name << "\"";
        EXPECT_FALSE(gather->m_dictionary->exists("Trace", "Pick_NN"));
    }

    auto noGpu = itemOptions(service, "model", false);
    noGpu->list_put("listName", {});
    auto gather = gatherAt({10, 20}, 2);
    gather->setHeaderInt64("Trace", "Counter_Sorvane", 7, 0);
    const Captured c = capture([&] { makeItem<Stream_Sorvane_Block>(noGpu)->process(gather); });
    EXPECT_EQ(c.out, "Stream_Sorvane_Block::process  no gpu? \n");
    EXPECT_EQ(column(*gather, "Trace", "Counter_Sorvane"), std::vector<double>({0, 1}));
    EXPECT_FALSE(gather->m_dictionary->exists("Trace", "Pick_NN"));

    auto probability = makeItem<Stream_Sorvane_Block>(itemOptions(service, "FirstBreak_PROBABILITY_v2", true));
    probability->process(gatherAt({10, 20}, 2));
    EXPECT_TRUE(service->brokerRequests().empty());
    EXPECT_TRUE(service->workerRequests().empty());

    // The default address comes from the user's defaults, never from the library.
    auto defaults = QuandorAppData::singleton().defaults_get();
    defaults->value_put("SorvaneAddress", service->brokerAddress());
    EXPECT_EQ(Sorvane::defaultAddress(), service->brokerAddress());
    auto unset = itemOptions(service, "", false);
    auto fresh = DataStore::instance();
    fresh->value_put("Model_Name", "");
    auto item = makeItem<Stream_Sorvane_Block>(fresh);
    item->process(gatherAt({1}, 2));
    EXPECT_EQ(item->m_address, service->brokerAddress());
    EXPECT_TRUE(item->m_addressAccepted);
    defaults->value_put("SorvaneAddress", "");
}

TEST(StreamSorvaneItem, PicksOnBothPaths)
{
    SorvaneSettingsGuard guard;
    SorvaneStandIn::Options options;
    options.predictionShift = 0.5f;
    RunningStandIn service(options);

    // Whole gather: prediction 150.5 at 2 ms is 301 ms; a flat trace gets -9999.
    auto item = makeItem<Stream_Sorvane_Block>(itemOptions(service, "model", false));
    auto gather = peakGather({150, -1}, 400, 2);
    capture([&] { item->process(gather); });
    EXPECT_EQ(column(*gather, "Trace", "Pick_NN"), std::vector<double>({301, -9999}));
    EXPECT_TRUE(modified(gather, 0));
    EXPECT_TRUE(modified(gather, 1));
    std::vector<std::string> columns, titles;
    item->pickMods(columns, titles);
    EXPECT_EQ(columns, std::vector<std::string>({"Pick_NN"}));
    EXPECT_EQ(titles, std::vector<std::string>({"Sorvane"}));
}

// A first break cannot come before the shot: on traces that start 20 ms before it, a prediction
// there is no pick, counted in the run's one summary; one after it, and any prediction on a trace
// that starts at the shot, stays as the service gave it.
TEST(StreamSorvaneItem, PredictionsBeforeTheShotAreNoPicks)
{
    SorvaneSettingsGuard guard;
    RunningStandIn service;
    auto item = makeItem<Stream_Sorvane_Block>(itemOptions(service, "model", false));
    // Peaks at samples 3, 10, 15 and 40 at 2 ms from -20 ms: -14, 0, 10 and 60 ms.
    auto early = gatherAt({3, 10, 15, 40}, 2, -20);
    capture([&] { item->process(early); });
    EXPECT_EQ(column(*early, "Trace", "Pick_NN"), std::vector<double>({-9999, 0, 10, 60}));
    EXPECT_EQ(item->noPickSummary(),
              "Sorvane: 1 of 4 traces got no pick (1: the service's pick lay before the shot instant)");

    auto atShot = makeItem<Stream_Sorvane_Block>(itemOptions(service, "model", false));
    auto late = gatherAt({3, 15}, 2, 0);
    capture([&] { atShot->process(late); });
    EXPECT_EQ(column(*late, "Trace", "Pick_NN"), std::vector<double>({6, 30}));
    EXPECT_EQ(atShot->noPickSummary(), "");
}

TEST(StreamSorvaneItem, MoveoutWindowAndMissingCounters)
{
    SorvaneSettingsGuard guard;
    SorvaneStandIn::Options options;
    options.dropLastRow = true;
    RunningStandIn service(options);

    // Traces starting at 20 ms (the window's time shift): an arrival at sample 2 lies at 28 ms,
    // window index 82, and the pick is that time on the trace's own axis, 4 x 82 - 300 = 28 ms.
    // The last trace is left out of the reply: prediction 0 is -300 ms.
    auto moveout = makeItem<Stream_Sorvane_Block>(itemOptions(service, "model", true));
    auto gather = gatherAt({2, 2, 5, 2}, 4, 20);
    auto flat = gather->getTrace(1, false);
    flat->m_samples->clear(2.0f);
    const Captured c = capture([&] { moveout->process(gather); });
    EXPECT_EQ(column(*gather, "Trace", "Pick_NN"), std::vector<double>({28, -9999, 40, -300}));
    EXPECT_TRUE(c.printed("counter not found 3")) << c.out;

    // Whole-gather path: a missing counter writes 0 ms.
    auto whole = makeItem<Stream_Sorvane_Block>(itemOptions(service, "model", false));
    auto other = gatherAt({7, 9}, 2);
    capture([&] { whole->process(other); });
    EXPECT_EQ(column(*other, "Trace", "Pick_NN"), std::vector<double>({14, 0}));

    // In batch runs the picks reach the batch store.
    auto batch = makeItem<Stream_Sorvane_Block>(itemOptions(service, "model", false));
    batch->m_tempPicksOn = true;
    auto recorded = gatherAt({7, 9, 11}, 2);
    recorded->setHeaderInt64("Trace", "ConnectionID", 1, 0);
    recorded->setHeaderInt64("Trace", "Counter", 100, 1);
    capture([&] { batch->process(recorded); });
    ASSERT_TRUE(batch->m_batchPicks);
    ASSERT_EQ(batch->m_batchPicks->Files.count(1), 1u);
    EXPECT_EQ(batch->m_batchPicks->Files.at(1)->Map.at(100), 14.0f);
}

TEST(StreamSorvaneItem, ServiceFaultsPrintOneLineAndTheNextGatherIsPicked)
{
    SorvaneSettingsGuard guard;
    Sorvane::settings().workerReplyTimeoutMs = 300;
    using Mode = SorvaneStandIn::WorkerMode;
    const struct {
        Mode mode;
        bool moveout;
        const char* prefix;
    } cases[] = {
        {Mode::Silent, false, "Stream_Sorvane_Block::process  Sorvane::Predict recv npz timeout"},
        {Mode::Garbage, false, "Stream_Sorvane_Block::process  numpy: "},
        {Mode::NoCounters, true, "Stream_Sorvane_Block::predict_moveout_picks  Sorvane reply without"},
        {Mode::Int32Counters, false, "Stream_Sorvane_Block::process  Sorvane reply with counters"},
        {Mode::ShortCounters, true, "Stream_Sorvane_Block::predict_moveout_picks  Sorvane reply with counters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        SorvaneStandIn::Options options;
        options.workerMode = c.mode;
        options.faultyReplies = 1;
        RunningStandIn service(options);
        auto item = makeItem<Stream_Sorvane_Block>(itemOptions(service, "model", c.moveout));
        auto gather = gatherAt({3, 4}, 4);
        const Captured first = capture([&] { EXPECT_EQ(item->process(gather), gather); });
        EXPECT_EQ(first.linesStartingWith("Stream_Sorvane_Block::process  ") +
                      first.linesStartingWith("Stream_Sorvane_Block::predict_moveout_picks  "),
                  1)
            << first.out;
        EXPECT_EQ(first.linesStartingWith(c.prefix), 1) << first.out;
        auto next = gatherAt({5, 6}, 4);
        capture([&] { item->process(next); });
        EXPECT_EQ(column(*next, "Trace", "Pick_NN")[0], 20.0);
    }

    // An address ZeroMQ cannot parse, then a usable one: the predictor is made anew.
    RunningStandIn service;
    auto options = itemOptions(service, "model", false);
    options->value_put("m_leIP", "not an address");
    Stream_Sorvane_Block item(std::make_shared<StreamSharedData>(), options);
    const Captured bad = capture([&] { item.process(gatherAt({3}, 4)); });
    EXPECT_EQ(bad.linesStartingWith("Stream_Sorvane_Block::process  "), 1) << bad.out;
    EXPECT_FALSE(item.m_addressAccepted);
    options->value_put("m_leIP", service->brokerAddress());
    auto gather = gatherAt({9}, 4);
    capture([&] { item.process(gather); });
    EXPECT_TRUE(item.m_addressAccepted);
    EXPECT_EQ(column(*gather, "Trace", "Pick_NN"), std::vector<double>({36}));
}
