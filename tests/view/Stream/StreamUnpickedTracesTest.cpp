// A shown gather is a run of the window's stream: an item that leaves traces without a pick says
// how many and why once for it, and the neural picking item without a model says it in that line
// alone, not once more of its own.

#include "ViewTest.h"

#include "Capture.h"
#include "SorvaneFixture.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItem_UI_List.h"
#include "Stream/StreamSharedData.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Six traces of 200 samples at 1 ms with one spike each; "Pick_NN" 30 ms on four of them (too
// early for the energy onset) and 80 ms on two.
std::shared_ptr<Gather> gatherWithInputs()
{
    auto gather = Gather::instance(nullptr, nullptr, 0.0f, 1.0f, 200);
    const int slot = gather->m_dictionary->index("Trace", "Pick_NN", DataType::Float64);
    for (int i = 0; i < 6; ++i) {
        auto trace = gather->appendTrace();
        std::vector<float> s(200, 0.0f);
        s[90] = 1.0f;
        trace->insertArray(s.size(), s.data(), true);
        trace->putHeader_Double(slot, i < 4 ? 30.0 : 80.0);
    }
    return gather;
}

} // namespace

TEST(StreamUnpickedTraces, EachShownGatherSaysItOnce)
{
    SorvaneSettingsGuard guard;
    RunningStandIn service;
    auto shared = std::make_shared<StreamSharedData>();
    auto registry = StreamItem_UI_List::instance(shared);
    StreamItemSequence_UI sequence;
    auto onset = DataStore::instance();
    onset->value_put("Pick_From", "Pick_NN");
    onset->value_put("Pick_To", "Pick_User");
    sequence.add(registry->getUsingClassName("StreamItem_UI_EnergyOnset", onset));
    auto sorvane = DataStore::instance();
    sorvane->value_put("m_leIP", service->brokerAddress());
    sorvane->value_put("Model_Name", "");
    sequence.add(registry->getUsingClassName("StreamItem_UI_Sorvane_Block", sorvane));
    ASSERT_EQ(sequence.count(), 2);

    const std::string energyLine =
        "Energy onset: 4 of 6 traces got no pick (4: no input pick in \"Pick_NN\" later than 50 ms)";
    const std::string modelLine = "Sorvane - pick: 6 of 6 traces got no pick (6: no model chosen: reload the models "
                                  "in the item's editor and choose one)";
    for (int shown = 0; shown < 3; ++shown) {
        SCOPED_TRACE(shown);
        const Captured c = capture([&] { sequence.processGather(gatherWithInputs()); });
        EXPECT_EQ(c.reports, 0) << c.out;
        EXPECT_EQ(occurrences(c.out, energyLine), 1) << c.out;
        EXPECT_EQ(occurrences(c.out, modelLine), 1) << c.out;
        EXPECT_EQ(occurrences(c.out, "no model chosen"), 1) << c.out;
        // The item's run notes carry the same line.
        const auto& notes = sequence.m_items[0]->m_item->m_runNotes;
        EXPECT_NE(std::find(notes.begin(), notes.end(), energyLine), notes.end());
    }
}
