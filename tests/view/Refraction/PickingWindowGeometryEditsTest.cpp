// The picking window's edits of the merge's geometry (a kill and a polarity flip by hot key over a
// trace, and its "Kill selected" button) as the user meets them beside another run that holds a
// table folder of a delay-time model this program has open, as a job holds its model for its
// whole run.

#include "HeldFolderClick.h"
#include "ProjectWindowFixture.h"

#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/ColorLabel.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"
#include "Shared/ViewKeyNames.h"

#include <QImage>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The value of the row of an ID in a table's column; -12345 without the row or the column.
double cell(Table& t, const std::string& idName, int64_t id, const std::string& column)
{
    const int32_t ids = t.column_indexIfValid(idName, -1);
    const int32_t at = t.column_indexIfValid(column, -1);
    for (uint64_t r = 0; ids >= 0 && at >= 0 && r < t.row_count(); ++r)
        if (t.getInt64(r, size_t(ids)) == id)
            return t.getDouble(r, size_t(at));
    return -12345;
}

} // namespace

// The key or the click is back at once, and the merge, the open model and the gather take the
// edit there and then; the window's line says that the edit is being saved while a worker waits
// for the held folder, and the user may go on working: the rest of the window is not greyed. Once
// the run lets go the line says it is saved, and the column is on the disk in the merge's folder
// and in the model's. The holder lets go only when told, after the key: a window that waited for
// the folder in its key would be back only when the holder gave up on its own, which its status
// says.
TEST(PickingWindowGeometryEdits, BesideAnotherRunsHoldOfAModelTable)
{
    struct Case {
        const char* what;
        char key;           // the hot key pressed over a trace, or 0 for "Kill selected" on shot 1002
        std::string action; // bound to the key
        const char* column;
    };
    for (const Case& c : {Case{"kill key", 'K', HotKeyStrings::Picker_Kill_Object, "Killed"},
                          Case{"flip key", 'P', HotKeyStrings::Picker_FlipPolarity, "Polarity"},
                          Case{"Kill selected", 0, "", "Killed"}}) {
        SCOPED_TRACE(c.what);
        ProjectWindowFixture p;
        ASSERT_TRUE(p.ok()) << p.f.built.out;
        auto merge = p.merge();
        TabbedWindow w(p.f.options(), false);
        w.resize(1300, 900);
        w.show();
        RefractionSeismicWidget* picker = nullptr;
        std::shared_ptr<Model_DT> model;
        capture([&] {
            picker = openPicker(w);
            if (picker)
                loadID(*picker, "1001");
            model = merge->delayTime("DT1", false);
        });
        ASSERT_TRUE(picker);
        ASSERT_TRUE(model);
        // The keys find their trace among those drawn at the last paint.
        showAndGrab(picker, "PickerOnShot1001");
        const std::vector<int> drawn = drawnOrder(picker->m_gather);
        ASSERT_GE(drawn.size(), 3u);
        const int trace = drawn[1];
        // Over a trace of a shot gather the keys act on its station.
        const bool station = c.key != 0;
        const std::string idName = station ? "StationID" : "ShotID";
        const int64_t id = station ? headerOf(picker->m_gather, trace, "Station", "StationID") : 1002;
        const auto mergeTable = station ? merge->geometry_Station() : merge->geometry_Shot();
        const double before = cell(*mergeTable, idName, id, c.column);
        const double expected = c.column == std::string("Killed") ? 1 : -before;
        ASSERT_NE(before, expected);

        const std::string folder = model->m_path + (station ? "/StationTable" : "/ShotTable");
        SteppedChild holder(holdingUntilTold(folder));
        ASSERT_EQ(holder.next(), 'L');
        StallMeter meter;
        bool waited = false;
        QString during;
        const qint64 stall = meter.measure([&] {
            if (c.key) {
                Bind bound(*picker, c.key, c.action);
                capture([&] { pressOver(*picker, c.key, trace, 100); });
            } else {
                picker->m_idEdit->setText(QString::number(id));
                QToolButton* kill = nullptr;
                for (QToolButton* b : picker->findChildren<QToolButton*>())
                    if (b->toolTip() == "Kill selected")
                        kill = b;
                ASSERT_NE(kill, nullptr);
                capture([&] { QTest::mouseClick(kill, Qt::LeftButton); });
            }
            EXPECT_EQ(cell(*mergeTable, idName, id, c.column), expected) << "the merge takes the edit at once";
            EXPECT_EQ(cell(station ? *model->m_stationTable : *model->m_shotTable, idName, id, c.column), expected)
                << "the open model takes the edit at once";
            waited = QTest::qWaitFor([&] { return lockWaitedFor(folder); }, 20000);
            during = picker->m_keyNoticeLabel->text();
            EXPECT_TRUE(picker->m_gatherPlot->isEnabled()) << "the picking goes on meanwhile";
            if (c.key == 'K') {
                showAndGrab(picker, "KillBesideAHeldModelTable");
                // The line the user reads: its words drawn in blue, the colour of a notice.
                const QImage line = showAndGrab(picker->m_keyNoticeLabel, "KillLineBesideAHeldModelTable");
                int blue = 0;
                for (int y = 0; y < line.height(); ++y)
                    for (int x = 0; x < line.width(); ++x) {
                        const QColor p = line.pixelColor(x, y);
                        blue += p.blue() > 160 && p.red() < 90 && p.green() < 90 ? 1 : 0;
                    }
                EXPECT_GT(blue, 50) << "the line shows no words";
            }
            holder.tell();
            EXPECT_TRUE(QTest::qWaitFor([&] { return picker->m_keyNoticeLabel->text().contains(": saved"); }, 60000))
                << picker->m_keyNoticeLabel->text().toStdString();
        });
        EXPECT_TRUE(waited) << "the write never waited for the held table";
        EXPECT_EQ(holder.wait(), 0) << "the holder gave up on its own: the key waited for the folder";
        EXPECT_LE(stall, 200);
        EXPECT_TRUE(during.contains(": saving")) << during.toStdString();
        EXPECT_TRUE(picker->m_keyNoticeLabel->text().contains(QString(station ? "Station %1" : "Shot %1").arg(id)))
            << picker->m_keyNoticeLabel->text().toStdString();
        // On the disk, read afresh: the merge's column and the model's.
        for (const std::string& tables : {merge->path(), model->m_path}) {
            std::shared_ptr<Table> stored;
            capture([&] {
                stored = TableFileManager::table_read(tables + (station ? "/StationTable" : "/ShotTable"),
                                                      station ? "Station" : "Shot");
            });
            ASSERT_TRUE(stored) << tables;
            EXPECT_EQ(cell(*stored, idName, id, c.column), expected) << tables;
        }
    }
}
