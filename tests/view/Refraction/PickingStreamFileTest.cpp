// The picking window's stream as the user keeps it: items switched off and the neural picking
// item's model and workers come back exactly as saved in a new picker, and a batch runs only the
// items that are on (a switched-off item's pick column keeps its bytes). The batch dialog's
// "Decimation" decides which gathers the batch processes.

#include "RefractionTestSupport.h"
#include "JobTestSupport.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Tables/Table.h"
#include "Stream/StreamEditorControlWidget.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItem_UI_Sorvane_Block.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstring>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Texts = std::vector<std::string>;

// An item's store as bytes: what the stream file keeps of it.
std::vector<unsigned char> storeBytes(const std::shared_ptr<DataStore>& store)
{
    auto buffer = Buffer::instance(1000);
    store->serialize(buffer);
    return {buffer->m_array, buffer->m_array + buffer->m_position};
}

// Every gather's values of a pick column as stored, in shot order (a fresh merge reads them).
std::vector<double> storedColumn(const RefractionFixture& f, const std::string& column)
{
    std::vector<double> values;
    capture([&] {
        auto merge = std::make_shared<Program_Merge>("LineA", f.root);
        auto ids = merge->geometry_Shot()->array_int32_get("ShotID");
        for (uint64_t i = 0; ids && i < ids->length(); ++i) {
            auto g = Gather::instance();
            merge->gather(g, ids->m_data[i], true, "Shot");
            const int slot = g->m_dictionary->index("Trace", column, DataType::Float64);
            for (int t = 0; t < g->traceCount(); ++t)
                values.push_back(g->getTrace(t, false)->getHeader_Double(slot));
        }
    });
    return values;
}

bool sameBytes(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

void addSetValue(RefractionSeismicWidget& w, const std::string& column, double value)
{
    w.m_streamEditor->add("StreamItem_UI_PickerSetValue", true);
    auto& store = *w.m_streamEditor->m_sequence->m_items.back()->m_parameters;
    store.value_put("Pick_Name", column);
    store.value_putDouble("Value", value);
}

// The batch as the user starts it (the dialog's decimation typed), run through the built runner.
void runBatch(const RefractionFixture& f, RefractionSeismicWidget& w, const QString& decimation = "1")
{
    RecordingStarter starter;
    {
        ModalDriver driver;
        driver.expect("Run batch job", [&](QWidget* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>("leDec");
            ASSERT_NE(edit, nullptr);
            edit->clear();
            QTest::keyClicks(edit, decimation);
            ModalDriver::clickButton(dialog, "OK");
        });
        w.launchBatch();
        driver.finish();
    }
    ASSERT_EQ(starter.starts().size(), 1u);
    const HomeAt home(f.root);
    EventReader reader;
    const RunnerResult run = runRunner(nullptr, reader);
    EXPECT_EQ(run.status, 0) << run.out.substr(0, 5000);
}

} // namespace

#ifdef QUANDOR_RUNNER
TEST(PickingWindowStream, ASavedStreamReopensAsSavedAndABatchRunsOnlyItsItemsThatAreOn)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    std::vector<std::string> classes;
    std::vector<bool> enabled;
    std::vector<std::vector<unsigned char>> stores;
    std::vector<double> back1;
    {
        RefractionSeismicWidget w(f.merge(), "Picker", 1, true);
        // A first batch fills "Pick_Back1", the column the switched-off item would write.
        addSetValue(w, "Pick_Back1", 7.25);
        capture([&] { runBatch(f, w); });
        back1 = storedColumn(f, "Pick_Back1");
        ASSERT_FALSE(back1.empty());
        ASSERT_EQ(back1, std::vector<double>(back1.size(), 7.25));

        addSetValue(w, "Pick_Back2", 22.5);
        w.m_streamEditor->add("StreamItem_UI_Sorvane_Block", true);
        auto& sorvane = *w.m_streamEditor->m_sequence->m_items.back()->m_parameters;
        sorvane.value_put("Pick", "Pick_NN");
        sorvane.value_put("Model_Name", "edge2");
        sorvane.value_put("Model_Moveout", "1");
        sorvane.list_put("listName", {"g1", "g2"});
        sorvane.list_put("listHost", {"h1", "h2"});
        sorvane.list_put("listAddress", {"a1", "a2"});
        // Rows 1 and 3 switched off with their buttons, as the user does.
        auto* rows = w.m_streamEditor->m_controlWidget;
        ASSERT_GE(rows->rowCount(), 3);
        rows->m_toggleButtons[0]->click();
        rows->m_toggleButtons[2]->click();
        // The Sorvane form shown and written back once, before the lists were ever reloaded.
        rows->m_selected = 2;
        w.m_streamEditor->handleChanged();
        w.m_streamEditor->save();
        for (const auto& editor : w.m_streamEditor->m_sequence->m_items) {
            classes.push_back(editor->className());
            enabled.push_back(editor->m_enabled);
            stores.push_back(storeBytes(editor->m_parameters));
        }
    }
    ASSERT_EQ(enabled, (std::vector<bool>{false, true, false}));

    // A new picker of the same number reads the file: item by item what was saved.
    RefractionSeismicWidget again(f.merge(), "Picker", 1, true);
    again.resize(1300, 900);
    auto& items = again.m_streamEditor->m_sequence->m_items;
    ASSERT_EQ(items.size(), 3u);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->className(), classes[i]) << i;
        EXPECT_EQ(items[i]->m_enabled, enabled[i]) << i;
        EXPECT_EQ(storeBytes(items[i]->m_parameters), stores[i]) << i;
    }
    auto& reopened = *items[2]->m_parameters;
    EXPECT_EQ(reopened.value_get("Model_Name"), "edge2");
    EXPECT_EQ(reopened.list_get("listName"), (Texts{"g1", "g2"}));
    EXPECT_EQ(reopened.list_get("listAddress"), (Texts{"a1", "a2"}));
    // The switches show it, and the form names the stored model and workers.
    auto* rows = again.m_streamEditor->m_controlWidget;
    rows->m_selected = 2;
    again.m_streamEditor->handleChanged();
    auto* form = dynamic_cast<StreamItem_UI_Sorvane_Block*>(items[2].get());
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->m_lblChosen, nullptr);
    EXPECT_EQ(form->m_lblChosen->text(), "Chosen: model edge2, GPUs g1, g2");
    const QImage shown = showAndGrab(&again, "PickerStreamReopened");
    ASSERT_FALSE(shown.isNull());
    const QImage on = rows->m_toggleButtons[1]->icon().pixmap(16, 16).toImage();
    const QImage off = rows->m_toggleButtons[0]->icon().pixmap(16, 16).toImage();
    EXPECT_NE(on, off);
    EXPECT_EQ(off, rows->m_toggleButtons[2]->icon().pixmap(16, 16).toImage());

    // The batch runs the one item that is on; the switched-off columns keep their bytes.
    const auto nn = storedColumn(f, "Pick_NN");
    capture([&] { runBatch(f, again); });
    EXPECT_TRUE(sameBytes(storedColumn(f, "Pick_Back1"), back1));
    EXPECT_TRUE(sameBytes(storedColumn(f, "Pick_NN"), nn));
    const auto back2 = storedColumn(f, "Pick_Back2");
    EXPECT_EQ(back2, std::vector<double>(back2.size(), 22.5));
}

// "Decimation" N in the batch dialog: the batch processes every N-th gather of the merge.
TEST(PickingWindowStream, TheBatchDialogsDecimationChoosesTheGathers)
{
    for (const auto& [typed, every] : std::vector<std::pair<QString, size_t>>{{"1", 1}, {"2", 2}, {"3", 3}}) {
        SCOPED_TRACE(typed.toStdString());
        RefractionFixture f;
        ASSERT_TRUE(f.ok()) << f.built.out;
        RefractionSeismicWidget w(f.merge(), "Picker", 1, true);
        addSetValue(w, "Pick_Back3", 31.5);
        capture([&] { runBatch(f, w, typed); });
        // Shot by shot (every gather of the fixture has the same trace count).
        std::vector<bool> picked;
        capture([&] {
            auto merge = std::make_shared<Program_Merge>("LineA", f.root);
            auto ids = merge->geometry_Shot()->array_int32_get("ShotID");
            for (uint64_t i = 0; ids && i < ids->length(); ++i) {
                auto g = Gather::instance();
                merge->gather(g, ids->m_data[i], true, "Shot");
                const int slot = g->m_dictionary->index("Trace", "Pick_Back3", DataType::Float64);
                bool all = g->traceCount() > 0;
                for (int t = 0; t < g->traceCount(); ++t)
                    all = all && g->getTrace(t, false)->getHeader_Double(slot) == 31.5;
                picked.push_back(all);
            }
        });
        ASSERT_GE(picked.size(), 3u);
        for (size_t r = 0; r < picked.size(); ++r)
            EXPECT_EQ(picked[r], r % every == 0) << "shot row " << r;
    }
}
#endif
