// The pick sets of the gather renderable.

#include "Graphics/PR_Wiggles.h"
#include "Graphics/PR_Wiggles_PickEntry.h"

#include <gtest/gtest.h>

using namespace Velmora;

TEST(PR_Wiggles, PickAddEntryUpdatesTheSameHeaderAndAppendsOthers)
{
    auto wiggles = PR_Wiggles::instance();
    EXPECT_TRUE(wiggles->m_pickEntries.empty());
    // Table and column together identify an entry. The fourth call matches the first and
    // overwrites its colour, flag and size in place, keeping index 0. The same column under "Shot"
    // counts as a different header and is appended, so four calls leave three entries in the order
    // of their first use.
    wiggles->pick_AddEntry("Trace", "CIG_Pick_Pred_Parabola", QColor(0, 255, 255), true, 7);
    wiggles->pick_AddEntry("Trace", "CIG_Pick_Pick", QColor(255, 0, 255), true, 7);
    wiggles->pick_AddEntry("Shot", "CIG_Pick_Pick", QColor(1, 2, 3), false, 9);
    wiggles->pick_AddEntry("Trace", "CIG_Pick_Pred_Parabola", QColor(10, 20, 30), false, 11);
    ASSERT_EQ(wiggles->m_pickEntries.size(), 3u);
    const auto& first = *wiggles->m_pickEntries[0];
    EXPECT_EQ(first.m_table, "Trace");
    EXPECT_EQ(first.m_column, "CIG_Pick_Pred_Parabola");
    EXPECT_EQ(first.m_color, QColor(10, 20, 30));
    EXPECT_FALSE(first.m_alwaysDraw);
    EXPECT_EQ(first.m_size, 11);
    EXPECT_EQ(wiggles->m_pickEntries[2]->m_table, "Shot");
    EXPECT_EQ(wiggles->m_pickEntries[2]->m_size, 9);
}
