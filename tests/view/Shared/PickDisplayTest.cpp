// The pick display panel: colours, visibility and sizes per pick column, kept in the option
// store and handed to the gather renderable.

#include "ViewTest.h"

#include "Graphics/PR_Wiggles.h"
#include "Graphics/PR_Wiggles_PickEntry.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ColorPicker.h"
#include "Shared/PickDisplayWidget.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Seven names against a cycle of six colours: index 6 wraps round to index 0, so "Pick_Extra" is
// red like "Pick_User".
const std::vector<std::string> kNames = {"Pick_User", "Pick_Back1", "Pick_Back2", "Pick_Back3",
                                         "Pick_Auto", "Pick_Model", "Pick_Extra"};

} // namespace

TEST(PickDisplayWidget, SevenNamesTakeTheColourCycleAndSizesAreClamped)
{
    PickDisplayWidget panel(kNames, true);
    const std::vector<QColor> colours = {QColor(255, 0, 0), QColor(255, 255, 0), QColor(255, 0, 255), QColor(0, 255, 0),
                                         QColor(0, 0, 255), QColor(0, 255, 255), QColor(255, 0, 0)};
    ASSERT_EQ(panel.m_count, 7);
    for (size_t i = 0; i < kNames.size(); ++i) {
        EXPECT_EQ(panel.m_colors[i]->m_color, colours[i]) << i;
        EXPECT_TRUE(panel.m_visible[i]->isChecked());
        EXPECT_EQ(panel.m_sizes[i]->text(), "7");
    }
    const QImage image = showAndGrab(&panel, "pick-display");
    // The first swatch is red.
    const QPoint swatch = panel.m_colors[0]->mapTo(&panel, panel.m_colors[0]->rect().center());
    expectColor(image, swatch, QColor(255, 0, 0));

    // The sizes are held within 3 to 25: 40 becomes 25 and 1 becomes 3. Text that is no number
    // falls back to the default 7. The corrected values are also written back to the fields.
    panel.m_sizes[0]->setText("40");
    panel.m_sizes[1]->setText("1");
    panel.m_sizes[2]->setText("abc");
    panel.m_visible[3]->setChecked(false);
    panel.m_visible[4]->setChecked(false);
    // The value here is false on purpose. "Pick_Back3" is still drawn below, so it is the presence
    // of the name in the map that counts. "Pick_Auto" is unticked as well but not in the map, and
    // stays hidden.
    std::map<std::string, bool> showAnyway = {{"Pick_Back3", false}};
    auto wiggles = PR_Wiggles::instance();
    // An entry from before the call. With the clear flag set it must go, which leaves 7 entries
    // and not 8.
    wiggles->pick_AddEntry("Trace", "Old", QColor(1, 1, 1), true, 5);
    QSignalSpy changed(&panel, &PickDisplayWidget::changed);
    panel.setOptions(wiggles, true, showAnyway);
    // setOptions rewrote three size fields, yet sends no signal. An owner that calls it from its
    // changed handler would otherwise call itself again.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(panel.m_sizes[0]->text(), "25");
    EXPECT_EQ(panel.m_sizes[1]->text(), "3");
    EXPECT_EQ(panel.m_sizes[2]->text(), "7");
    ASSERT_EQ(wiggles->m_pickEntries.size(), 7u);
    EXPECT_EQ(wiggles->m_pickEntries[0]->m_size, 25);
    EXPECT_EQ(wiggles->m_pickEntries[0]->m_table, "Trace");
    EXPECT_TRUE(wiggles->m_pickEntries[3]->m_alwaysDraw);  // unticked, but shown anyway
    EXPECT_FALSE(wiggles->m_pickEntries[4]->m_alwaysDraw);

    // Without clearing, present entries are updated, not added.
    panel.m_colors[0]->m_color = QColor(9, 9, 9);
    // Entries are told apart by table as well as by name: the same seven names under "Shot" add
    // seven, which makes 14. The next call goes to "Trace", finds its entries there and updates
    // them in place.
    panel.setOptions("Shot", wiggles, false, showAnyway);
    EXPECT_EQ(wiggles->m_pickEntries.size(), 14u);
    panel.setOptions(wiggles, false, showAnyway);
    ASSERT_EQ(wiggles->m_pickEntries.size(), 14u);
    EXPECT_EQ(wiggles->m_pickEntries[0]->m_color, QColor(9, 9, 9));
    // A null renderable is accepted and must not crash.
    panel.setOptions(nullptr, true, showAnyway);
}

TEST(PickDisplayWidget, OptionsSurviveTheStoreAndOnlyUserChangesSignal)
{
    auto store = DataStore::instance();
    {
        // The block destroys this panel before the next one is made, so the settings can reach it
        // through the store alone.
        PickDisplayWidget panel(kNames, false);
        panel.m_visible[1]->setChecked(false);
        panel.m_sizes[2]->setText("12");
        // The alpha of 40 is part of the test: a colour stored as red, green and blue alone would
        // come back opaque.
        panel.m_colors[3]->m_color = QColor(10, 20, 30, 40);
        panel.saveOptionsToStore(store);
        panel.saveOptionsToStore(nullptr);
    }
    EXPECT_TRUE(store->tree_exists("Pick_User"));
    EXPECT_EQ(store->tree_get("Pick_Back1")->value_get("visible"), "0");
    // A name without a child keeps its defaults.
    store->tree_remove("Pick_Extra");

    PickDisplayWidget fresh(kNames, false);
    // The box is unticked before reading and must stay so. A name without a child in the store is
    // therefore left as it is, not set back to ticked.
    fresh.m_visible[6]->setChecked(false);
    QSignalSpy changed(&fresh, &PickDisplayWidget::changed);
    fresh.readOptionsFromStore(store);
    fresh.readOptionsFromStore(nullptr);
    // Reading options changes boxes, sizes and colours without a signal; a null store changes
    // nothing.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(fresh.m_visible[1]->isChecked());
    EXPECT_TRUE(fresh.m_visible[0]->isChecked());
    EXPECT_EQ(fresh.m_sizes[2]->text(), "12");
    EXPECT_EQ(fresh.m_colors[3]->m_color, QColor(10, 20, 30, 40));
    EXPECT_EQ(fresh.m_colors[4]->m_color, QColor(0, 0, 255));
    EXPECT_FALSE(fresh.m_visible[6]->isChecked());

    fresh.turnAllOff();
    // One signal stands for all seven boxes, not one for each.
    EXPECT_EQ(changed.count(), 1);
    for (QCheckBox* box : fresh.m_visible)
        EXPECT_FALSE(box->isChecked());
    fresh.turnAllOn();
    EXPECT_EQ(changed.count(), 2);
    // click() acts like the user's mouse and signals. The state set by readOptionsFromStore did
    // not.
    fresh.m_visible[0]->click();
    EXPECT_EQ(changed.count(), 3);

    // Emptied and refilled by the owner.
    fresh.clear();
    // The counter and the lists start again from zero, so index 0 below is the newly added name
    // and no longer "Pick_User".
    EXPECT_EQ(fresh.m_count, 0);
    fresh.add("Pick_New", QColor(0, 0, 0), false);
    EXPECT_EQ(fresh.m_count, 1);
    EXPECT_FALSE(fresh.m_visible[0]->isChecked());
}
