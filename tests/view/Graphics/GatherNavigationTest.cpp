// The gather navigator: sort records, the navigation table, steps with skips and killed rows,
// and the shot list of a merge built through the data library.

#include "PlotHarness.h"
#include "SyntheticMergeFixture.h"

#include "Graphics/GatherNavigationWidget.h"
#include "Refraction/Model_Base.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/ComboStringList.h"
#include "Shared/SimpleTableView.h"
#include "Shared/Tables/Table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Shots with the given primary ("A") and secondary ("B") values and killed flags; IDs 10, 11, ...
std::shared_ptr<Model_Base> model(const std::vector<double>& a, const std::vector<double>& b,
                                  const std::vector<int>& killed = {})
{
    auto m = std::make_shared<Model_Base>();
    auto t = Table::instance("Shot");
    // ShotID is created first and so becomes column 0, which the repeated-ID case below relies on
    // when it writes by number.
    const auto id = t->column_index("ShotID", DataType::Int64), ca = t->column_index("A", DataType::Float64);
    const auto cb = t->column_index("B", DataType::Float64), ck = t->column_index("Killed", DataType::Int32);
    for (size_t i = 0; i < a.size(); ++i) {
        const auto r = static_cast<size_t>(t->row_add());
        t->putInt64(r, id, 10 + static_cast<int64_t>(i));
        t->putDouble(r, ca, a[i]);
        // b needs at least as many values as a, as its length is not checked. killed may be
        // shorter: shots beyond its end count as live.
        t->putDouble(r, cb, b[i]);
        t->putInt32(r, ck, i < killed.size() ? killed[i] : 0);
    }
    m->m_shotTable = t;
    return m;
}

// The IDs the navigator asked for, in order.
struct IdSpy {
    std::vector<int64_t> ids;
    explicit IdSpy(GatherNavigationWidget& nav)
    {
        // The lambda keeps this and the connection has no context object, so the spy must stay
        // where it was built and outlive the last signal from nav.
        QObject::connect(&nav, &GatherNavigationWidget::changed, [this](int64_t id) { ids.push_back(id); });
    }
    int count() const { return static_cast<int>(ids.size()); }
    // Removes what it returns, so count() afterwards tells how many signals are still unread. At
    // least one must be waiting, since front() on an empty vector is undefined.
    int64_t takeFirst()
    {
        const int64_t id = ids.front();
        ids.erase(ids.begin());
        return id;
    }
};

// Call it after setModelAndPlane: A and B are columns of that model's shot table. prepareAll then
// builds the list with the chosen keys.
void chooseSorts(GatherNavigationWidget& nav)
{
    nav.m_comboSort1->tryToSelect("A");
    nav.m_comboSort2->tryToSelect("B");
    nav.prepareAll();
}

std::vector<int64_t> ids(GatherNavigationWidget& nav)
{
    std::vector<int64_t> out;
    // A navigator without a list has a null m_table and gives an empty vector here.
    for (uint64_t r = 0; nav.m_table && r < nav.m_table->row_count(); ++r)
        out.push_back(nav.m_table->getInt64(r, 0));
    return out;
}

} // namespace

TEST(GatherNavigationWidget, SortKeysAndDirection)
{
    EXPECT_FALSE(sort_gnw_ascend(nullptr, std::make_shared<GNW_SortObject>(1, 1, 1, false)));
    GatherNavigationWidget nav(nullptr);
    nav.setModelAndPlane(model({1.2349, 1.2345, 0.5}, {2, 1, 9}), "Shot");
    chooseSorts(nav);
    // Keys are cut, not rounded, to three decimals, so 1.2349 and 1.2345 both become 1.234. The
    // tie goes to B, where 1 puts shot 11 before shot 10. Shot 12 leads with 0.5 whatever its B
    // is.
    EXPECT_EQ(ids(nav), (std::vector<int64_t>{12, 11, 10}));
    EXPECT_DOUBLE_EQ(nav.m_table->getDouble(1, 1), 1.234);
    EXPECT_DOUBLE_EQ(nav.m_table->getDouble(2, 1), 1.234);
    nav.m_direction->setCurrentIndex(1);
    // The direction turns both keys round: within the tie, B 2 now comes before B 1. The list is
    // sorted again without another prepareAll.
    EXPECT_EQ(ids(nav), (std::vector<int64_t>{10, 11, 12}));

    // One row: no list.
    nav.setModelAndPlane(model({1}, {1}), "Shot");
    EXPECT_EQ(nav.m_table, nullptr);
    // "station" in lower case selects the shot plane.
    nav.setModelAndPlane(model({1, 2}, {1, 2}), "station");
    EXPECT_EQ(nav.m_plane, "Shot");
    // A repeated ID: no list, and the window stays.
    auto twice = model({1, 2, 3}, {1, 2, 3});
    // Row 1 held ID 11 and now repeats the 10 of row 0.
    twice->m_shotTable->putInt64(1, 0, 10);
    nav.setModelAndPlane(twice, "Shot");
    EXPECT_EQ(nav.m_table, nullptr);
}

TEST(GatherNavigationWidget, StepsSkipsAndKilledRows)
{
    GatherNavigationWidget nav(nullptr);
    // A rises with the row, so row r holds ID 10 + r. The last two rows are killed.
    nav.setModelAndPlane(model({0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 1}), "Shot");
    chooseSorts(nav);
    IdSpy changed(nav);
    nav.moveToPriorRow(); // nothing selected
    EXPECT_EQ(changed.count(), 0);
    nav.m_skip->setText("0");
    // With nothing selected, a forward step starts at row 0, while the backward step above does
    // nothing. A skip of 0 is replaced by 1, in the box too.
    nav.moveToNextRow();
    EXPECT_EQ(nav.m_skip->text(), "1");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst(), 10);

    nav.selectID(15);
    EXPECT_EQ(nav.m_view->currentRow(), 5);
    nav.m_skip->setText("abc");
    // From row 5 the step passes over both killed rows and runs off the end, so nothing is asked
    // for.
    nav.moveToNextRow(); // rows 6 and 7 killed
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(nav.m_skip->text(), "1");
    nav.m_skip->setText("3");
    // 5 + 3 is past the last row 7. The step is dropped, not shortened to a nearer row.
    nav.moveToNextRow(); // row 8 does not exist
    EXPECT_EQ(changed.count(), 0);
    // 5 - 3 gives row 2, ID 12.
    nav.moveToPriorRow();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.takeFirst(), 12);
    EXPECT_EQ(nav.m_view->currentRow(), 5); // the window selects once it has loaded the gather

    // A click goes straight to its row whatever the skip says; a row outside the table is ignored.
    nav.handleCellClicked(3, 0);
    EXPECT_EQ(changed.takeFirst(), 13);
    nav.handleCellClicked(30, 0);
    EXPECT_EQ(changed.count(), 0);
    nav.selectID(999);
    EXPECT_EQ(nav.m_view->currentRow(), 5);

    // Killing the current shot steps on.
    nav.m_skip->setText("1");
    nav.selectID(14);
    // Row 4 is current, so the kill moves on by the skip of 1 to row 5, ID 15.
    nav.set_shot_killed(14, true);
    EXPECT_EQ(changed.takeFirst(), 15);
    nav.set_station_killed(15, true);
    // Column 3 is the killed flag. The list holds shots, so killing station 15 must not mark the
    // shot with the same number.
    EXPECT_EQ(nav.m_table->getInt32(5, 3), 0);
}

TEST(GatherNavigationWidget, ShotsOfAMerge)
{
    SyntheticMergeFixture fixture(false);
    ASSERT_TRUE(fixture.ok());
    GatherNavigationWidget nav(fixture.merge);
    nav.resize(500, 500);
    auto store = DataStore::instance();
    // Reading the empty store writes the default sort name into it.
    nav.readOptionsFromStore(store);
    // The combos were empty when the stored names were looked up.
    EXPECT_EQ(store->value_get("m_comboSort1"), "LineNumber");
    nav.m_comboSort1->tryToSelect("LineNumber");
    nav.m_comboSort2->tryToSelect("PointNumber");
    IdSpy changed(nav);
    QPushButton* reload = nullptr;
    for (QPushButton* b : nav.findChildren<QPushButton*>())
        if (b->text() == "Reload all")
            reload = b;
    // The button is found by its visible text, so a changed label stops the test here, before the
    // click.
    ASSERT_NE(reload, nullptr);
    reload->click();
    ASSERT_NE(nav.m_table, nullptr);
    EXPECT_EQ(nav.m_table->row_count(), fixture.merge->geometry_Shot()->row_count());
    // Nothing is selected after a reload, so this step asks for the first row.
    nav.moveToNextRow();
    EXPECT_EQ(changed.count(), 1);
    auto saved = DataStore::instance();
    nav.saveOptionsToStore(saved);
    EXPECT_EQ(saved->value_get("m_comboSort2"), "PointNumber");
    showAndGrab(&nav, "Navigator");
}
