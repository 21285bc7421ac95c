// The model history tab: the models of one kind of the chosen merge and the chosen model's
// "History.txt", line by line, read as one save of the model left it (so also the data tree's
// model page).

#include "Capture.h"
#include "ModelResave.h"
#include "SyntheticMergeFixture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Project/ModelHistoryWidget.h"
#include "Project/QuandorTreeWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

void writeModel(const fs::path& merge, const std::string& kind, const std::string& model, const std::string& history)
{
    fs::create_directories(merge / kind / model);
    if (!history.empty())
        std::ofstream(merge / kind / model / "History.txt") << history;
}

class ModelHistory : public ::testing::Test {
protected:
    void SetUp() override
    {
        const fs::path a = root / "Merges" / "A";
        fs::create_directories(a);
        auto description = DataStore::instance();
        description->value_put(WG::DatasetMethod, "DatasetMethod_PDS");
        QuandorFileSystem::singleton().dataStore_save((a / "Description.file").string(), description);
        writeModel(a, "DelayTime", "M1", "created\n\nsmoothed 3 times\n");
        writeModel(a, "DelayTime", "M2", "");
        writeModel(a, "DelayTime", ".hidden", "x\n");
        writeModel(a, "VNS", "K", "vns K\n");
        writeModel(a, "VNS", "M1", "vns M1\n");
        // A merge folder with an empty description, and one whose description is no store.
        fs::create_directories(root / "Merges" / "E");
        std::ofstream(root / "Merges" / "E" / "Description.file");
        fs::create_directories(root / "Merges" / "D");
        std::ofstream(root / "Merges" / "D" / "Description.file") << "not a store";
        widget.resize(700, 300);
    }

    QStringList lines() const
    {
        QStringList list;
        for (int i = 0; i < widget.m_list->count(); ++i)
            list << widget.m_list->item(i)->text();
        return list;
    }
    QStringList models() const
    {
        QStringList list;
        for (int i = 0; i < widget.m_modelCombo->count(); ++i)
            list << widget.m_modelCombo->itemText(i);
        return list;
    }
    void reload()
    {
        for (QPushButton* b : widget.findChildren<QPushButton*>())
            if (b->text() == "Reload")
                QTest::mouseClick(b, Qt::LeftButton);
    }

    TempDir root;
    ModelHistoryWidget widget{nullptr};
};

} // namespace

TEST_F(ModelHistory, ListsNothingBeforeAMergeIsChosen)
{
    EXPECT_EQ(widget.m_label->text(), "<font color=red>Please select a Merge in the above table</font>");
    EXPECT_EQ(widget.m_typeCombo->count(), 3);
    EXPECT_EQ(widget.m_typeCombo->itemText(1), "VNS tomography models");
    widget.m_typeCombo->setCurrentIndex(1);
    reload();
    EXPECT_EQ(widget.m_list->count(), 0);
    EXPECT_EQ(widget.m_modelCombo->count(), 0);
    showAndGrab(&widget, "no_merge");
}

TEST_F(ModelHistory, AMergeWithoutAReadableDescriptionIsRefused)
{
    widget.set_merge(root.str(), "A");
    ASSERT_GT(widget.m_list->count(), 0);
    for (const char* name : {"E", "D", "Missing"}) {
        const Captured c = capture([&] { widget.set_merge(root.str(), name); });
        EXPECT_EQ(widget.m_label->text(), "<font color=red>Merge path not valid</font>") << name;
        EXPECT_EQ(widget.m_list->count(), 0) << name;
        // The damaged description is named once; the program goes on.
        EXPECT_EQ(c.out.find("Merges/D/Description.file") != std::string::npos, std::string(name) == "D") << c.out;
        reload();
        EXPECT_EQ(widget.m_list->count(), 0) << name;
    }
    showAndGrab(&widget, "not_valid");
}

TEST_F(ModelHistory, ShowsTheChosenModelsHistoryBlankLinesIncluded)
{
    widget.set_merge(root.str(), "A");
    EXPECT_EQ(widget.m_label->text(), "<font color=blue>" + QString::fromStdString(root.str()) + "/A</font>");
    EXPECT_EQ(models(), (QStringList{"M1", "M2"}));
    EXPECT_EQ(lines(), (QStringList{"created", "", "smoothed 3 times"}));
    const QImage image = showAndGrab(&widget, "history");
    const QRect second = widget.m_list->visualItemRect(widget.m_list->item(1));
    const QRect third = widget.m_list->visualItemRect(widget.m_list->item(2));
    EXPECT_GT(third.top(), second.top()); // the blank line takes a row of its own
    const QPoint at = widget.m_list->viewport()->mapTo(&widget, widget.m_list->visualItemRect(widget.m_list->item(0)).topLeft());
    expectDrawn(image, QRect(at, QSize(80, second.top())), image.pixelColor(at + QPoint(1, 1)));

    // A model without "History.txt" shows an empty list.
    widget.m_modelCombo->setCurrentIndex(1);
    EXPECT_TRUE(lines().isEmpty());

    // Switching the kind keeps a model of the same name chosen.
    widget.m_modelCombo->setCurrentIndex(0);
    widget.m_typeCombo->setCurrentIndex(1);
    EXPECT_EQ(models(), (QStringList{"K", "M1"}));
    EXPECT_EQ(widget.m_modelCombo->currentText(), "M1");
    EXPECT_EQ(lines(), QStringList{"vns M1"});

    // No models of the kind: empty selector and list.
    widget.m_typeCombo->setCurrentIndex(2);
    EXPECT_EQ(widget.m_modelCombo->count(), 0);
    EXPECT_TRUE(lines().isEmpty());
}

// A save of a model killed at each step past its switch: the history tab and the data tree's
// model page show the new save's history, which the save had not yet moved into place.
TEST(ModelHistoryPanels, AfterASaveKilledPastItsSwitchShowTheNewHistory)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    f.model.reset();
    const std::string model = f.modelPath();
    const std::string kept = (f.dir / "model-kept").string();
    fs::copy(model, kept, fs::copy_options::recursive);
    const auto tables = [&](bool shots) { return shots ? f.merge->geometry_Shot() : f.merge->geometry_Station(); };
    const auto shown = [](QListWidget* list) {
        QStringList l;
        for (int i = 0; i < list->count(); ++i)
            l << list->item(i)->text();
        return l;
    };
    bool stale = false;
    const auto steps = ModelResave::eachKillPastTheSwitch(model, kept, tables, [&](const std::string& step) {
        SCOPED_TRACE("killed after " + step);
        const ModelResave::Raw raw = ModelResave::raw(model);
        stale = stale || std::find(raw.history.begin(), raw.history.end(), ModelResave::HistoryLine) == raw.history.end();
        {
            ModelHistoryWidget widget(nullptr);
            capture([&] { widget.set_merge(f.root, f.mergeName); });
            ASSERT_EQ(widget.m_modelCombo->currentText().toStdString(), f.modelName);
            EXPECT_TRUE(shown(widget.m_list).contains(ModelResave::HistoryLine)) << shown(widget.m_list).join("|").toStdString();
        }
        QuandorTreeWidget tree;
        tree.m_modelDataPath = f.root;
        tree.m_modelMergeName = f.mergeName;
        tree.m_modelName = f.modelName;
        capture([&] { tree.handleDelayTimeSelected(); });
        EXPECT_TRUE(shown(tree.m_historyList).contains(ModelResave::HistoryLine));
    });
    EXPECT_GE(steps.size(), 4u);
    EXPECT_TRUE(stale) << "no kill left the old history in place: the panels were not put to the test";
}
