// The geometry comparison windows on delay-time models of one merge: a column minus the same
// column of another model (or the same), the point distance limit, the table choice, the
// histogram beside the map; and the crossplot's map or free scales and its symbol sizes.

#include "BinSquareNearest.h"
#include "Capture.h"
#include "SyntheticMergeFixture.h"
#include "ViewTest.h"

#include "Graphics/PR_Table.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_ColorHistogram_BoxWidget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/ComboStringList.h"
#include "Shared/GeometryWidget_Crossplot.h"
#include "Shared/GeometryWidget_Difference.h"
#include "Shared/ModelGeometry_ColumnWidget.h"
#include "Shared/Tables/TableFileManager.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <tuple>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The line merge with delay-time models "M1" and "M2" (M2's station elevations 5 higher east of
// x = 1000), "M3" whose only live stations are (995, 0) and (2000, 25), and "M4" whose tables
// name their x column "easting".
struct Models {
    SyntheticMergeFixture f{false};
    Models()
    {
        if (!f.ok())
            return;
        capture([&] {
            f.createModel("M1");
            auto m2 = f.createModel("M2");
            auto stations = m2->m_stationTable;
            const auto e = static_cast<size_t>(stations->column_index("Easting", DataType::Float64));
            const auto z = static_cast<size_t>(stations->column_index("Elevation", DataType::Float64));
            // Stations stand 25 apart from x = 0, and the strict comparison leaves the one at 1000
            // unchanged: 41 stations keep their elevation and 80 get 5 more.
            for (size_t r = 0; r < stations->row_count(); ++r)
                if (stations->getDouble(r, e) > 1000)
                    stations->putDouble(r, z, stations->getDouble(r, z) + 5);
            saveStations("M2", stations);

            auto m3 = f.createModel("M3");
            auto few = m3->m_stationTable;
            const auto x = static_cast<size_t>(few->column_index("Easting", DataType::Float64));
            const auto y = static_cast<size_t>(few->column_index("Northing", DataType::Float64));
            const auto k = static_cast<size_t>(few->column_index("Killed", DataType::Int32));
            // Kills the stations first, then revives rows 0 and 1 and moves them. (995, 0) lies
            // between two stations of the other models and (2000, 25) lies beside their line, so
            // the distances to them are above zero and can be tested against a limit.
            for (size_t r = 0; r < few->row_count(); ++r)
                few->putInt32(r, k, 1);
            for (const auto& [row, px, py] : {std::tuple{0, 995.0, 0.0}, std::tuple{1, 2000.0, 25.0}}) {
                few->putInt32(size_t(row), k, 0);
                few->putDouble(size_t(row), x, px);
                few->putDouble(size_t(row), y, py);
            }
            saveStations("M3", few);

            auto m4 = f.createModel("M4");
            m4->m_stationTable->column_rename("Easting", "easting");
            saveStations("M4", m4->m_stationTable);
        });
        QuandorAppData::singleton().quandorPathList_set({f.root});
    }
    void saveStations(const std::string& model, const std::shared_ptr<Table>& table)
    {
        TableFileManager(f.merge->path_sub("DelayTime") + "/" + model + "/StationTable", "Station").table_save(table);
    }
};

// Chooses model, tables ("Both …" 0, shot 1, station 2) and column as a user does.
void choose(ModelGeometry_ColumnWidget* c, const QString& model, int tables, const QString& column)
{
    // The order matters, since each list is searched as it stands after the choice before it.
    // findText gives -1 for a missing entry, which selects nothing, and the assertion on the
    // resulting name reports it. A fatal assertion leaves this helper only; the test that called
    // it goes on.
    c->m_models->setCurrentIndex(c->m_models->findText(model));
    ASSERT_EQ(c->model(), model.toStdString());
    c->m_tables->setCurrentIndex(tables);
    c->m_value->setCurrentIndex(c->m_value->findText(column));
    ASSERT_EQ(c->column(), column.toStdString());
}

void pressReturn(QLineEdit* edit, const QString& text)
{
    // setText alone raises neither returnPressed nor editingFinished. The key press does, so the
    // widget takes the value over as it would from a user.
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

QPushButton* button(QWidget* w, const QString& text)
{
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Diff by Easting over the rows of the difference tables.
std::map<double, double> diffs(const GeometryWidget_Difference& w)
{
    // Keyed by Easting, so rows with the same Easting fall together and the last one stays. That
    // suits stations along a line; where positions repeat, rows() gives the true count.
    std::map<double, double> out;
    for (const auto& t : w.m_diffTables)
        for (size_t r = 0; r < t->row_count(); ++r)
            out[t->getDouble(r, 0)] = t->getDouble(r, 2);
    return out;
}

size_t rows(const GeometryWidget_Difference& w)
{
    size_t n = 0;
    for (const auto& t : w.m_diffTables)
        n += t->row_count();
    return n;
}

} // namespace

TEST(GeometryWidget_Difference, ColumnMinusTheOtherModelsColumnOnTheMap)
{
    Models m;
    ASSERT_TRUE(m.f.ok()) << m.f.built.out;
    GeometryWidget_Difference w("");
    EXPECT_EQ(w.m_title, "");
    // Link mode 0 and scale method 0 are the map settings; a crossplot with free scales has 1 for
    // both.
    EXPECT_EQ(w.m_plot->linkMode(), 0);
    EXPECT_EQ(w.m_plot->m_viewport->m_ScaleMethod, 0);
    EXPECT_EQ(w.m_plot->m_painter->m_HistogramBox, w.m_histogram);
    EXPECT_EQ(w.m_maxDistance->text(), "25");
    EXPECT_TRUE(w.m_diffTables.empty()) << "nothing before the user asks";

    choose(w.m_first, "M1", 2, "Elevation");
    choose(w.m_second, "M2", 2, "Elevation");
    QTest::mouseClick(button(&w, "Reload plot"), Qt::LeftButton);
    ASSERT_EQ(w.m_diffTables.size(), 1u) << "only the station table";
    EXPECT_EQ(w.m_diffTables[0]->name(), "DiffTable");
    for (size_t c = 0; c < 3; ++c)
        EXPECT_EQ(w.m_diffTables[0]->column_name(c), (std::vector<std::string>{"Easting", "Northing", "Diff"})[c]);
    const auto d = diffs(w);
    // Both models have the same positions, so a station finds its counterpart at distance 0,
    // within the limit of 25, and none of the 121 drops out.
    ASSERT_EQ(d.size(), 121u);
    // M1 minus M2 is z - (z + 5) = -5 east of 1000, and 0 up to and including 1000.
    for (const auto& [x, diff] : d)
        EXPECT_NEAR(diff, x > 1000 ? -5.0 : 0.0, 1e-9) << x;

    w.resize(1100, 700);
    const QImage picture = showAndGrab(&w, "ColumnDifference");
    // The histogram counts the 41 stations up to x = 1000 in one bin and the 80 east of it in
    // another; both values are drawn in their colours.
    auto& colors = *w.m_plot->m_colorArray;
    ASSERT_TRUE(w.m_histogram->m_colorArray);
    ASSERT_TRUE(colors.m_Histogram);
    // A multiset keeps equal counts apart, and empty bins are skipped, so the check holds wherever
    // the two values fall in the histogram. 41 + 80 accounts for the 121 stations.
    std::multiset<int> bins;
    for (uint64_t i = 0; i < colors.m_Histogram->m_length; ++i)
        if (colors.m_Histogram->m_data[i] > 0)
            bins.insert(colors.m_Histogram->m_data[i]);
    EXPECT_EQ(bins, (std::multiset<int>{41, 80}));
    // Limits the search to the map. The histogram beside it is in the same picture, and its
    // colours must not stand in for those of the stations.
    const QRect plot(w.m_plot->m_painter->mapTo(&w, QPoint(0, 0)), w.m_plot->m_painter->size());
    std::set<QRgb> seen;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            seen.insert(picture.pixel(x, y));
    bool drawn = false;
    // The colours are asked from the plot's own colour array, so the check does not depend on the
    // palette. They have to differ, or finding one in the picture would count for both.
    const QColor low = colors.brush(-5.0, &drawn)->color();
    const QColor high = colors.brush(0.0, &drawn)->color();
    EXPECT_NE(low, high);
    EXPECT_TRUE(seen.count(low.rgb())) << "the -5 stations";
    EXPECT_TRUE(seen.count(high.rgb())) << "the 0 stations";
}

TEST(GeometryWidget_Difference, SameColumnDistanceLimitAndTableChoice)
{
    Models m;
    ASSERT_TRUE(m.f.ok()) << m.f.built.out;
    GeometryWidget_Difference w("");
    // Against itself, both tables: 0 at every shot and station.
    choose(w.m_first, "M1", 0, "Elevation");
    choose(w.m_second, "M1", 0, "Elevation");
    w.loadPlot();
    ASSERT_EQ(w.m_diffTables.size(), 2u);
    EXPECT_EQ(w.m_diffTables[0]->row_count(), 31u) << "shots first";
    EXPECT_EQ(w.m_diffTables[1]->row_count(), 121u);
    for (const auto& t : w.m_diffTables)
        for (size_t r = 0; r < t->row_count(); ++r)
            EXPECT_EQ(t->getDouble(r, 2), 0.0);
    EXPECT_EQ(w.m_plot->m_painter->m_ImageWrapper->m_Base.size(), 2u);

    // Only the nearest second-model points within the distance (|dx| + |dy|, strictly below).
    choose(w.m_first, "M1", 2, "Elevation");
    choose(w.m_second, "M3", 2, "Elevation");
    // M3's live points are (995, 0) and (2000, 25). Station 975 is 20 from the first, 1000 is 5
    // and 1025 is 30 away; station 2000 is exactly 25 from the second. A limit of 25 keeps 975 and
    // 1000, since equal is not below, and 31 adds 1025 and 2000. Station 950 at 45 and station
    // 1975 at 25 + 25 = 50 stay out of both.
    std::map<QString, std::set<double>> kept = {{"25", {975, 1000}}, {"31", {975, 1000, 1025, 2000}}};
    for (const auto& [limit, xs] : kept) {
        pressReturn(w.m_maxDistance, limit);
        std::set<double> got;
        for (const auto& [x, diff] : diffs(w))
            got.insert(x);
        EXPECT_EQ(got, xs) << limit.toStdString();
    }
    // Unreadable text is 100, not the preset 25: then 950 (45 from 995) is in as well.
    pressReturn(w.m_maxDistance, "abc");
    EXPECT_EQ(w.m_maxDistance->text(), "100");
    EXPECT_TRUE(diffs(w).count(950));
    EXPECT_FALSE(diffs(w).count(875)) << "120 away";
    // Symbol sizes are held within 3 … 21.
    pressReturn(w.m_symbolSize, "40");
    EXPECT_EQ(w.m_symbolSize->text(), "21");

    // A second chooser without the column gives nothing to subtract from.
    choose(w.m_second, "M1", 1, "Elevation");
    w.m_second->m_value->clearList();
    w.loadPlot();
    // Rows are counted, so a difference table without rows is accepted as well as no table. The
    // drawing has to be gone too, or the differences of the earlier load would still show.
    EXPECT_EQ(rows(w), 0u);
    EXPECT_TRUE(w.m_plot->m_painter->m_ImageWrapper->m_Base.empty());
}

TEST(GeometryWidget_Difference, EveryStationAgainstTheNearestOfTheOtherModel)
{
    // Two models of 3000 stations each at random over 6 km × 6 km (about one per 100-unit bin),
    // a few of the second killed; each difference against the search worked out point by point.
    Models m;
    ASSERT_TRUE(m.f.ok()) << m.f.built.out;
    // The fixed seed repeats the same draws on each run. Both models take from this one generator
    // in turn, so M6 gets other positions than M5.
    std::mt19937 random(21);
    std::uniform_real_distribution<double> place(0, 6000);
    capture([&] {
        for (const char* model : {"M5", "M6"}) {
            auto stations = m.f.createModel(model)->m_stationTable;
            const auto e = static_cast<size_t>(stations->column_index("Easting", DataType::Float64));
            const auto no = static_cast<size_t>(stations->column_index("Northing", DataType::Float64));
            const auto z = static_cast<size_t>(stations->column_index("Elevation", DataType::Float64));
            const auto k = static_cast<size_t>(stations->column_index("Killed", DataType::Int32));
            while (stations->row_count() < 3000)
                stations->row_add();
            for (size_t r = 0; r < stations->row_count(); ++r) {
                // Either branch takes one draw, so the rounding does not shift the sequence. Every
                // fifth row gets a whole-number Easting, which an unrounded draw would hardly ever
                // give. Elevations lie between 0 and 600.
                const double x = r % 5 ? place(random) : std::round(place(random)), y = place(random),
                             v = place(random) / 10;
                // Rows 0, 17, 34 up to 2992 make 177 killed stations and leave 2823 live, within
                // the 2700 to 2900 asserted below. model is a char pointer, hence the std::string
                // to compare the text.
                const bool killed = model == std::string("M6") && r % 17 == 0;
                stations->putDouble(r, e, x);
                stations->putDouble(r, no, y);
                stations->putDouble(r, z, v);
                stations->putInt32(r, k, killed ? 1 : 0);
            }
            m.saveStations(model, stations);
        }
    });
    GeometryWidget_Difference w("");
    choose(w.m_first, "M5", 2, "Elevation");
    choose(w.m_second, "M6", 2, "Elevation");
    // Positions and values come from the choosers, not from the tables written above: the
    // differences are compared for exact equality, which needs the numbers the window itself
    // worked with.
    const auto first = w.m_first->m_stationTable;
    const auto second = w.m_second->m_stationTable;
    ASSERT_EQ(first->row_count(), 3000u);
    const auto e = static_cast<size_t>(first->column_index("Easting", DataType::Float64));
    const auto no = static_cast<size_t>(first->column_index("Northing", DataType::Float64));
    const auto z = static_cast<size_t>(first->column_index("Elevation", DataType::Float64));
    // The second model's live stations as the window read them.
    std::vector<BinPoint> live;
    for (size_t r = 0; r < second->row_count(); ++r)
        if (second->getDouble(r, second->column_index("Killed", DataType::Int32)) == 0)
            live.push_back({second->getDouble(r, second->column_index("Easting", DataType::Float64)),
                            second->getDouble(r, second->column_index("Northing", DataType::Float64)),
                            second->getDouble(r, second->column_index("Elevation", DataType::Float64))});
    ASSERT_GT(live.size(), 2700u);
    ASSERT_LT(live.size(), 2900u);
    // Two points in the square are at most 12000 apart by |dx| + |dy|, so the first limit drops
    // nothing. Within 60 lies a diamond of 2 * 60 * 60 = 7200 square units; with 2823 stations on
    // 36 million that holds about 0.56 on average, so far fewer than 2500 of the 3000 stations
    // find a partner.
    for (const char* limit : {"1000000", "60"}) {
        pressReturn(w.m_maxDistance, limit);
        ASSERT_EQ(w.m_diffTables.size(), 1u) << limit;
        const auto& diff = w.m_diffTables[0];
        size_t out = 0;
        for (size_t r = 0; r < first->row_count(); ++r) {
            const double x = first->getDouble(r, e), y = first->getDouble(r, no);
            const BinAnswer want = binSquareNearest(live, 100, x, y);
            ASSERT_TRUE(want.found);
            if (!(want.distance < std::stod(limit)))
                continue;
            // out counts the rows of the difference table while r runs over the first model, so
            // the kept rows must come in the same order and without gaps. The bound is checked
            // before the row is read.
            ASSERT_LT(out, diff->row_count()) << limit;
            ASSERT_EQ(diff->getDouble(out, 0), x) << limit << " row " << r;
            ASSERT_EQ(diff->getDouble(out, 1), y) << limit << " row " << r;
            ASSERT_EQ(diff->getDouble(out, 2), first->getDouble(r, z) - want.value) << limit << " row " << r;
            ++out;
        }
        // Catches surplus rows, which the loop cannot notice because it reads no further than the
        // rows it expects.
        EXPECT_EQ(out, diff->row_count()) << limit;
        if (std::string(limit) == "60") {
            EXPECT_LT(out, 2500u) << "the limit drops some";
        }
    }
    w.resize(1100, 700);
    // The loop left the limit at 60; the large one is set again so that the picture shows the full
    // 3000 stations.
    pressReturn(w.m_maxDistance, "1000000");
    const QImage picture = showAndGrab(&w, "EveryStation");
    // The map is drawn: many colours inside the plot.
    const QRect plot(w.m_plot->m_painter->mapTo(&w, QPoint(0, 0)), w.m_plot->m_painter->size());
    std::set<QRgb> seen;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            seen.insert(picture.pixel(x, y));
    EXPECT_GT(seen.size(), 20u);
}

TEST(GeometryWidget_Crossplot, MapOfEastingAndNorthingOrFreeScales)
{
    Models m;
    ASSERT_TRUE(m.f.ok()) << m.f.built.out;
    GeometryWidget_Crossplot w;
    choose(w.m_columns, "M1", 0, "Elevation");
    w.m_columns->m_x->setCurrentIndex(w.m_columns->m_x->findText("Easting"));
    w.m_columns->m_y->setCurrentIndex(w.m_columns->m_y->findText("Northing"));
    // A free plot before: the map mode comes from the reload.
    w.m_plot->setLinkMode(1);
    w.m_plot->setScaleMethod(1);
    // Return in this field also reloads the plot. The link mode and scale method set to 1 above
    // therefore turn to 0 here, while the size of 1 is raised to the lower limit of 3.
    pressReturn(w.m_symbolSize, "1");
    EXPECT_EQ(w.m_symbolSize->text(), "3");
    EXPECT_EQ(w.m_plot->linkMode(), 0);
    EXPECT_EQ(w.m_plot->m_viewport->m_ScaleMethod, 0);
    // A reference, so after the next reload it shows the new list. This counts on the reload
    // filling the same image wrapper.
    const auto& base = w.m_plot->m_painter->m_ImageWrapper->m_Base;
    ASSERT_EQ(base.size(), 2u) << "shot and station points";
    for (const auto& r : base) {
        auto points = std::dynamic_pointer_cast<PR_Table>(r->m_Renderable);
        ASSERT_TRUE(points);
        EXPECT_EQ(points->m_xColumn, "Easting");
        EXPECT_EQ(points->m_colorColumn, "Elevation");
        EXPECT_TRUE(points->m_colorByColumn);
        EXPECT_EQ(points->m_markerSize, 3);
        EXPECT_EQ(r->m_Level, 0);
    }
    EXPECT_EQ(w.m_plot->m_hAxis->m_title, "Easting");
    EXPECT_EQ(w.m_plot->m_vAxis->m_title, "Northing");
    EXPECT_EQ(w.m_plot->m_colorWidget->m_title, "Elevation");
    w.resize(1000, 600);
    showAndGrab(&w, "CrossplotMap");

    // Elevation against Easting: free scales, no shared cursor or zoom; only station points.
    choose(w.m_columns, "M1", 2, "Elevation");
    w.m_columns->m_x->setCurrentIndex(w.m_columns->m_x->findText("Easting"));
    w.m_columns->m_y->setCurrentIndex(w.m_columns->m_y->findText("Elevation"));
    pressReturn(w.m_symbolSize, "40");
    EXPECT_EQ(w.m_symbolSize->text(), "21");
    EXPECT_EQ(w.m_plot->linkMode(), 1);
    EXPECT_EQ(w.m_plot->m_viewport->m_ScaleMethod, 1);
    ASSERT_EQ(base.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<PR_Table>(base[0]->m_Renderable)->m_table, w.m_columns->stationTable_XYV());
    const QImage picture = showAndGrab(&w, "CrossplotElevation");
    const QRect area(w.m_plot->m_painter->mapTo(&w, QPoint(0, 0)), w.m_plot->m_painter->size());
    int coloured = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = picture.pixelColor(x, y);
            // Saturation runs from 0 to 255 and is 0 for white, grey and black, so a background or
            // lettering in those does not count as a symbol.
            coloured += p.saturation() > 100;
        }
    // A square of 21 by 21 has 441 pixels, which would be 53361 for 121 of them. Asking for 50
    // each, 6050 together, leaves room for symbols that cover one another.
    EXPECT_GT(coloured, 121 * 50) << "121 coloured symbols of 21 px";

    // A column named "easting" is no map.
    choose(w.m_columns, "M4", 2, "Elevation");
    w.m_columns->m_x->setCurrentIndex(w.m_columns->m_x->findText("easting"));
    // findText is case sensitive by default. Without this check a missing "easting" would leave no
    // x column selected, and the free scales expected below could come from that and not from the
    // spelling of the name.
    ASSERT_EQ(w.m_columns->m_x->currentText(), "easting");
    w.m_columns->m_y->setCurrentIndex(w.m_columns->m_y->findText("Northing"));
    QTest::mouseClick(button(&w, "Reload plot"), Qt::LeftButton);
    EXPECT_EQ(w.m_plot->linkMode(), 1);
    EXPECT_EQ(w.m_plot->m_viewport->m_ScaleMethod, 1);
}
