// The database and statics buttons of two windows of one delay-time model, each window with an
// object of its own (window A opened first, window B after it): what B saves of a column is a save
// of its own, so that A's edit of that column, made over what A read, is refused with the reason,
// A is asked to read the model again, and B's column stays (in the model and in the merge). The
// merge's geometry brought into the model by another object refuses no edit of a window.

#include "Capture.h"
#include "ColumnValues.h"
#include "StaticsFixture.h"
#include "SyntheticMergeFixture.h"
#include "ToolButtons.h"
#include "ViewTest.h"

#include "Refraction/ModelSaveSet.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/ModelEditSave.h"
#include "Shared/StaticsButton.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A window's tool row: both buttons on the window's object of the model.
struct Window {
    QWidget widget;
    ModelDatabaseButton* database;
    StaticsButton* statics;
    Window(const std::shared_ptr<Program_Merge>& merge, const std::shared_ptr<Model_DT>& model)
    {
        auto* row = new QHBoxLayout(&widget);
        database = new ModelDatabaseButton(merge, model);
        statics = new StaticsButton(merge);
        statics->setModelDT(model);
        row->addWidget(database);
        row->addWidget(statics);
        row->addStretch(1);
        widget.resize(400, 40);
    }
};

// "Elevation" of the table scaled and shifted: the independent expectation of a column edit.
std::vector<double> elevationTimes(Table& t, double factor, double shift = 0)
{
    std::vector<double> v = columnValues(t, "Elevation");
    for (double& x : v)
        x = factor * x + shift;
    return v;
}

std::shared_ptr<Model_DT> openAgain(SyntheticMergeFixture& f)
{
    std::shared_ptr<Model_DT> m;
    capture([&] { m = std::make_shared<Model_DT>(f.modelPath(), f.merge->geometry_Shot(), f.merge->geometry_Station()); });
    return m;
}

// The refusal the user is to meet after the entry's dialog: its words go into said.
void refusal(ModalDriver& driver, QString* said)
{
    if (!said)
        return;
    driver.expect(ModelEditSave::Title, [said](QWidget* box) {
        *said = ModalDriver::titleOrText(box);
        ModalDriver::clickButton(box, "OK");
    });
}

// "Modify: Add two columns using scalar" of Elevation onto itself into "Sum"; with said, refused.
void addColumns(Window& w, const QString& scalar, QString* said = nullptr)
{
    ModalDriver driver;
    driver.expect("Add two columns using scalar", answerDialog({scalar, "Sum"}, {"Elevation", "Elevation"}));
    refusal(driver, said);
    triggerEntry(w.database, "Modify: Add two columns using scalar");
    driver.finish();
}

void flatFinalDatum(Window& w, const QString& value, QString* said = nullptr)
{
    ModalDriver driver;
    driver.expect("Flat final datum", answerDialog({value}));
    refusal(driver, said);
    triggerEntry(w.statics, "Final datum", "Set to a constant");
    driver.finish();
}

} // namespace

TEST(ButtonSaves, AColumnAnotherWindowSavedIsNotSavedOverAndTheWindowReadsTheModelAgain)
{
    struct Way {
        const char* name;
        // Window B's edit, then window A's edit of the same column with another value (refused
        // when said is given: its words go there).
        std::function<void(Window&)> other;
        std::function<void(Window&, QString* said)> own;
        std::string column;
        // The column as B's and as A's edit make it on a table of the model.
        std::function<std::vector<double>(Table&)> others, owns;
    };
    const std::vector<Way> ways = {
        {"the database button's column addition",
         [](Window& w) { addColumns(w, "1"); }, [](Window& w, QString* said) { addColumns(w, "0", said); }, "Sum",
         [](Table& t) { return elevationTimes(t, 2); }, [](Table& t) { return elevationTimes(t, 1); }},
        {"the statics button's flat final datum",
         [](Window& w) { flatFinalDatum(w, "1234"); },
         [](Window& w, QString* said) { flatFinalDatum(w, "1000", said); }, "Datum_Final",
         [](Table& t) { return std::vector<double>(t.row_count(), 1234); },
         [](Table& t) { return std::vector<double>(t.row_count(), 1000); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        SyntheticMergeFixture f;
        ASSERT_TRUE(f.ok());
        auto a = prepared(f);
        auto b = openAgain(f);
        ASSERT_TRUE(a && b && a->m_saveStamp);
        Window windowA(f.merge, a);
        Window windowB(f.merge, b);
        QSignalSpy readAgainA(windowA.database, &ModelDatabaseButton::readAgain);
        QSignalSpy staticsReadAgainA(windowA.statics, &StaticsButton::readAgain);
        QSignalSpy readAgainB(windowB.database, &ModelDatabaseButton::readAgain);

        way.other(windowB);
        EXPECT_EQ(readAgainB.count(), 0);
        {
            auto opened = openAgain(f);
            ASSERT_EQ(columnValues(*opened->m_stationTable, way.column), way.others(*opened->m_stationTable));
        }
        const std::vector<double> mergeHeld = columnValues(*f.merge->geometry_Station(), way.column);

        QString said;
        way.own(windowA, &said);
        EXPECT_TRUE(said.contains(ModelEditSave::changedText(f.modelName))) << said.toStdString();
        EXPECT_EQ(readAgainA.count() + staticsReadAgainA.count(), 1);
        auto opened = openAgain(f);
        EXPECT_EQ(columnValues(*opened->m_stationTable, way.column), way.others(*opened->m_stationTable));
        EXPECT_EQ(columnValues(*opened->m_shotTable, way.column), way.others(*opened->m_shotTable));
        // What the merge took from the model stays B's: A's refused edit gave it nothing.
        EXPECT_EQ(columnValues(*f.merge->geometry_Station(), way.column), mergeHeld);

        // Read again, A's object holds B's save: the same edit goes through.
        auto again = openAgain(f);
        Window windowA2(f.merge, again);
        way.own(windowA2, nullptr);
        opened = openAgain(f);
        EXPECT_EQ(columnValues(*opened->m_stationTable, way.column), way.owns(*opened->m_stationTable));
    }
}

TEST(ButtonSaves, AGeometryMergeByAnotherObjectRefusesNoEditOfAWindow)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok());
    auto a = prepared(f);
    Window windowA(f.merge, a);
    QSignalSpy readAgain(windowA.database, &ModelDatabaseButton::readAgain);
    QSignalSpy modified(windowA.database, &ModelDatabaseButton::modelModified);
    const std::string held = ModelSaveSet::stamp_read(f.modelPath());

    // The merge's stations moved up by 5 since the model read them; another object of the model
    // (a job's opening, the merge's opening of another window) brings them in.
    auto stations = f.merge->geometry_Station();
    const auto e = static_cast<size_t>(stations->column_indexIfValid("Elevation", -1));
    for (uint64_t r = 0; r < stations->row_count(); ++r)
        stations->putDouble(r, e, stations->getDouble(r, e) + 5);
    const std::vector<double> moved = columnValues(*stations, "Elevation");
    auto b = openAgain(f);
    capture([&] { b->geom_merge_project_tables(); });
    EXPECT_EQ(columnValues(*openAgain(f)->m_stationTable, "Elevation"), moved);
    EXPECT_EQ(ModelSaveSet::stamp_read(f.modelPath()), held);

    // Window A's next edit goes through: no refusal, and the folder holds both.
    const std::vector<double> sum = elevationTimes(*a->m_stationTable, 3);
    addColumns(windowA, "2");
    EXPECT_EQ(readAgain.count(), 0);
    EXPECT_EQ(modified.count(), 1);
    auto opened = openAgain(f);
    EXPECT_EQ(columnValues(*opened->m_stationTable, "Sum"), sum);
    EXPECT_EQ(columnValues(*opened->m_stationTable, "Elevation"), moved);
}
