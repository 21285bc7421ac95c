// The pick quality-control window and its geometry window: the chain from a selection to the
// plotted picks and predictions, which slot reruns what, the selections it follows and announces,
// and the geometry correction's states and moves.

#include "DelayTimeWorkbench.h"
#include "ModelWorksEnded.h"

#include "DelayTime/DTPickQCWidget.h"
#include "DelayTime/DelayTimeGeometryAnalysis.h"
#include "DelayTime/DelayTimeGeometryWidget.h"
#include "Gather/Gather.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Spider_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tables/Table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct PickQC {
    LineWorkbench w;
    std::shared_ptr<Model_DT> model;
    std::unique_ptr<DTPickQCWidget> window;
    PickQC()
    {
        if (!w.ok())
            return;
        capture([&] {
            model = w.f.merge->delayTime("M", false);
            // The second branch ends at 1200, so farther picks have none.
            model->m_branch->m_list.front()->m_maxOffsets->put(uint64_t{2}, 1200.0f);
            interpolateBranches(model);
            // Deep shots and stations: the uphole correction is each one's delay time.
            model->geom_columnInit("Depth", 1000);
            window = std::make_unique<DTPickQCWidget>(w.f.merge, model);
        });
        window->resize(1500, 900);
    }
    Captured selectShot(int64_t id)
    {
        return capture([&] { emit w.f.merge->ipc_selectShot("line", id); });
    }
};

int countColour(const QImage& image, const QRect& rect, const QColor& colour)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

std::vector<double> header(const std::shared_ptr<Gather>& g, const std::string& table, const std::string& column)
{
    std::vector<double> v;
    for (int i = 0; i < g->traceCount(); ++i)
        v.push_back(g->headerDouble(i, table, column));
    return v;
}

} // namespace

TEST(DTPickQCWidget, SelectionPlotsCorrectedPicksAndPredictions)
{
    PickQC q;
    ASSERT_TRUE(q.window) << q.w.f.built.out;
    showAndGrab(q.window.get(), "PickQCEmpty");
    EXPECT_EQ(q.window->m_pickCombo->currentText(), "Pick_User");
    EXPECT_TRUE(q.window->m_geometry->m_status->text().contains("No valid gather"));

    // The predictions run on the interface thread.
    StallMeter meter;
    EXPECT_LE(meter.measure([&] { q.selectShot(1002); }), 200);
    auto raw = q.window->m_rawGather;
    auto filtered = q.window->m_filteredGather;
    ASSERT_TRUE(raw && filtered);
    ASSERT_GT(filtered->traceCount(), 10);
    EXPECT_EQ(raw->traceCount(), q.window->m_currentObject->traceCount());

    // Red = pick + shot + station correction, the corrections non-zero here.
    double largest = 0;
    for (int i = 0; i < raw->traceCount(); ++i) {
        const double shot = raw->headerDouble(i, "Shot", "Correction_Uphole");
        const double station = raw->headerDouble(i, "Station", "Correction_Uphole");
        largest = std::max(largest, shot);
        EXPECT_NEAR(raw->headerDouble(i, "Trace", "Correction_Uphole"), shot + station, 1e-9);
        EXPECT_NEAR(raw->headerDouble(i, "Trace", "Pick_User"),
                    q.window->m_currentObject->headerDouble(i, "Trace", "Pick_User") + shot + station, 1e-3);
    }
    EXPECT_GT(largest, 1);

    // Branch 0 dropped, predictions as the model makes them on a clone, Diff = pick - Predicted.
    auto expected = raw->clone();
    capture([&] {
        q.model->m_branch->setBranch(expected);
        expected->filter("Trace", "Branch", 0.5, 10000);
        q.model->gather_predict_time(expected, "Predicted", true, true, true, true, 2, 2);
    });
    EXPECT_LT(filtered->traceCount(), raw->traceCount());
    ASSERT_TRUE(filtered->headerExists("Trace", "Predicted"));
    ASSERT_TRUE(expected->headerExists("Trace", "Predicted"));
    ASSERT_TRUE(filtered->headerExists("Trace", "Diff"));
    ASSERT_TRUE(filtered->headerExists("Trace", "Branch"));
    ASSERT_EQ(filtered->traceCount(), expected->traceCount());
    const auto predicted = header(filtered, "Trace", "Predicted");
    EXPECT_EQ(predicted, header(expected, "Trace", "Predicted"));
    for (int i = 0; i < filtered->traceCount(); ++i) {
        EXPECT_GE(filtered->headerDouble(i, "Trace", "Branch"), 1);
        EXPECT_NEAR(filtered->headerDouble(i, "Trace", "Diff"),
                    filtered->headerDouble(i, "Trace", "Pick_User") - predicted[size_t(i)], 1e-3);
    }

    const QImage image = showAndGrab(q.window.get(), "PickQC");
    QWidget* plot = q.window->m_gatherPlot->m_painter;
    const QRect r(plot->mapTo(q.window.get(), QPoint(0, 0)), plot->size());
    EXPECT_GT(countColour(image, r, QColor(255, 0, 0)), 30);
    EXPECT_GT(countColour(image, r, QColor(0, 0, 255)), 30);
    EXPECT_TRUE(q.window->m_geometry->m_status->text().contains("Shot ID 1002")) << q.window->m_geometry->m_status->text().toStdString();
}

TEST(DTPickQCWidget, PickVersionReloadsAndTheAnisotropyBoxOnlyFilters)
{
    PickQC q;
    ASSERT_TRUE(q.window) << q.w.f.built.out;
    // Before any selection both change nothing.
    Captured c = capture([&] { q.window->m_anisotropy->click(); });
    EXPECT_FALSE(q.window->m_rawGather);
    q.window->m_anisotropy->setChecked(false);

    q.selectShot(1005);
    ASSERT_TRUE(q.window->m_filteredGather);
    const size_t reloads = q.window->m_calls.size();
    const auto before = header(q.window->m_filteredGather, "Trace", "Predicted");
    const auto rawBefore = q.window->m_rawGather;
    c = capture([&] { q.window->m_anisotropy->click(); });
    EXPECT_EQ(q.window->m_calls.size(), reloads);
    EXPECT_EQ(q.window->m_rawGather, rawBefore);
    // A model without anisotropy predicts the same times either way.
    EXPECT_EQ(header(q.window->m_filteredGather, "Trace", "Predicted"), before);

    c = capture([&] { emit q.window->m_pickCombo->currentChanged(); });
    EXPECT_EQ(q.window->m_calls.size(), reloads + 1);
    EXPECT_NE(q.window->m_rawGather, rawBefore);
}

TEST(DTPickQCWidget, SelectionsFollowedAndAnnounced)
{
    PickQC q;
    ASSERT_TRUE(q.window) << q.w.f.built.out;
    showAndGrab(q.window.get(), "PickQCSelections");
    struct Case {
        const char* name;
        std::function<void()> act;
        bool reloads;
    };
    const std::vector<Case> cases = {
        {"shot of another merge", [&] { emit q.w.f.merge->ipc_selectShot("other", 1003); }, false},
        {"station while the order is Shot", [&] { emit q.w.f.merge->ipc_selectStation("line", 1003); }, false},
        {"shot", [&] { emit q.w.f.merge->ipc_selectShot("line", 1003); }, true},
        {"location, any merge", [&] { emit q.w.f.merge->ipc_selectLocation("other", 400, 0); }, true},
    };
    for (const auto& k : cases) {
        const size_t before = q.window->m_calls.size();
        capture(k.act);
        EXPECT_EQ(q.window->m_calls.size() > before, k.reloads) << k.name;
    }
    // The location click selected the shot nearest to x = 400 (shots every 100 from ID 1000 at 0).
    EXPECT_EQ(q.window->m_map->m_currentID, 1004);

    // Not in select mode: shots are ignored.
    q.window->m_map->m_blockMouseCombo = true;
    q.window->m_map->m_mouseCombo->setCurrentIndex(1);
    q.window->m_map->m_blockMouseCombo = false;
    size_t before = q.window->m_calls.size();
    capture([&] { emit q.w.f.merge->ipc_selectShot("line", 1002); });
    EXPECT_EQ(q.window->m_calls.size(), before);
    q.window->m_map->m_mouseCombo->setCurrentIndex(0);

    // The broadcasts go through the merge and reach this window too.
    int shots = 0, locations = 0;
    QObject context;
    QObject::connect(q.w.f.merge.get(), &Program_Merge::ipc_selectShot, &context, [&] { ++shots; });
    QObject::connect(q.w.f.merge.get(), &Program_Merge::ipc_selectLocation, &context, [&] { ++locations; });
    before = q.window->m_calls.size();
    capture([&] { q.window->handleBroadcastSelect(); });
    EXPECT_EQ(shots, 1);
    // The map announces its own reload and the slot reloads again, as the selection chain has it.
    EXPECT_EQ(q.window->m_calls.size(), before + 2);
    capture([&] { q.window->handleBroadcastSelectLocation(); });
    EXPECT_EQ(locations, 1);
    EXPECT_EQ(q.window->m_calls.size(), before + 3);
}

// Before the first selection the buttons announce nothing: an ID of -1 would make every window
// of the merge fall back to its first gather, and the click position is not a number yet.
TEST(DTPickQCWidget, NothingAnnouncedBeforeTheFirstSelection)
{
    PickQC q;
    ASSERT_TRUE(q.window) << q.w.f.built.out;
    int shots = 0, locations = 0;
    QObject context;
    QObject::connect(q.w.f.merge.get(), &Program_Merge::ipc_selectShot, &context, [&] { ++shots; });
    QObject::connect(q.w.f.merge.get(), &Program_Merge::ipc_selectLocation, &context, [&] { ++locations; });
    capture([&] {
        q.window->handleBroadcastSelect();
        q.window->handleBroadcastSelectLocation();
    });
    EXPECT_EQ(shots + locations, 0);
    EXPECT_TRUE(q.window->m_calls.empty());
    EXPECT_EQ(q.window->m_map->m_currentID, -1);
}

TEST(DelayTimeGeometryWidget, StatesAndMoves)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    std::shared_ptr<Model_DT> model;
    capture([&] {
        model = w.f.merge->delayTime("M", false);
        interpolateBranches(model);
    });
    DelayTimeGeometryWidget geometry(w.f.merge);
    EXPECT_TRUE(geometry.m_status->text().isEmpty());
    EXPECT_FALSE(geometry.m_moveButton->isEnabled());
    EXPECT_FALSE(geometry.m_moveBackButton->isEnabled());
    capture([&] { geometry.setModel(model); });
    EXPECT_EQ(geometry.m_status->text(), "<font color=red>No valid gather</font>");

    // The gather of shot 9 with its branches and predictions, as the pick window hands it over.
    auto gather = Gather::instance();
    capture([&] {
        w.f.merge->gather(gather, 1009, false, "Shot");
        model->m_shotTable->updateGather(gather, true, false, false);
        model->m_stationTable->updateGather(gather, true, false, false);
        model->m_branch->setBranch(gather);
        gather->filter("Trace", "Branch", 0.5, 10000);
        geometry.setGather(gather);
    });
    ASSERT_TRUE(geometry.m_update->m_valid) << geometry.m_update->m_message;
    EXPECT_EQ(geometry.m_status->text(), "<font color=blue>Shot ID 1009</font>");
    EXPECT_TRUE(geometry.m_moveButton->isEnabled());
    // To the hundredth, as the display shows coordinates.
    EXPECT_EQ(geometry.m_predictedEasting->text(), QString::asprintf("%.2f", std::round(geometry.m_update->m_shiftX * 100) / 100 + 0.0));
    EXPECT_EQ(int(geometry.m_update->m_used.size()), int(geometry.m_spider->m_items.size()));

    auto table = w.f.merge->geometry_Shot();
    table->prepMapID();
    const int64_t row = table->getRow(1009);
    const int e = table->column_index("Easting", DataType::Float64), n = table->column_index("Northing", DataType::Float64);
    const double x0 = table->getDouble(row, e), y0 = table->getDouble(row, n);
    int moved = 0;
    QObject context;
    QObject::connect(w.f.merge.get(), &Program_Merge::signal_shot_moved, &context, [&] { ++moved; });

    geometry.m_predictedEasting->setText("abc");
    geometry.m_predictedNorthing->setText("30");
    capture([&] { geometry.moveToPredictedLocation(); });
    EXPECT_EQ(geometry.m_predictedEasting->text(), "0");
    EXPECT_DOUBLE_EQ(table->getDouble(row, e), x0);
    EXPECT_DOUBLE_EQ(table->getDouble(row, n), y0 + 30);
    geometry.m_predictedEasting->setText("12");
    capture([&] { geometry.moveToPredictedLocation(); });
    EXPECT_EQ(moved, 2);
    capture([&] { geometry.moveToOriginalLocation(); });
    EXPECT_DOUBLE_EQ(table->getDouble(row, e), table->getDouble(row, table->column_index("Easting_Initial", DataType::Float64)));
    EXPECT_DOUBLE_EQ(table->getDouble(row, n), table->getDouble(row, table->column_index("Northing_Initial", DataType::Float64)));
    // The moves' columns are written on a worker, the panel greyed meanwhile; once they are, the
    // merge opened anew holds the last one.
    EXPECT_TRUE(worksEnded());
    EXPECT_TRUE(QTest::qWaitFor([&] { return geometry.isEnabled(); }, 60000));
    std::shared_ptr<Program_Merge> reopened;
    capture([&] { reopened = Program_Merge::instance(w.f.merge->name(), w.f.root); });
    ASSERT_TRUE(reopened);
    auto stored = reopened->geometry_Shot();
    stored->prepMapID();
    const int64_t at = stored->getRow(1009);
    EXPECT_DOUBLE_EQ(stored->getDouble(at, e), table->getDouble(row, e));
    EXPECT_DOUBLE_EQ(stored->getDouble(at, n), table->getDouble(row, n));
}

// After a move the workbench reloads the pick window's gather through the merge's signal.
TEST(DelayTimeGeometryWidget, AMoveReloadsThePickWindowOfTheWorkbench)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    std::unique_ptr<DelayTimeWidget> window;
    capture([&] {
        auto model = w.f.merge->delayTime("M", false);
        interpolateBranches(model);
        window = std::make_unique<DelayTimeWidget>(w.f.merge, "M");
    });
    DTPickQCWidget* qc = window->m_pickQCWidget;
    capture([&] { emit w.f.merge->ipc_selectShot("line", 1009); });
    ASSERT_TRUE(qc->m_geometry->m_update->m_valid) << qc->m_geometry->m_update->m_message;
    const size_t before = qc->m_calls.size();
    capture([&] { qc->m_geometry->moveToPredictedLocation(); });
    EXPECT_EQ(qc->m_calls.size(), before + 1);
    EXPECT_TRUE(worksEnded());
}

// A shot without a delay time (the no-value marker in its rows) predicts nothing for its gather:
// its picks show, but no error is drawn for them (pick minus the marker would be an error of
// about ten seconds, stretching the error plots to it).
TEST(DTPickQCWidget, NoErrorIsDrawnWhereThereIsNoPrediction)
{
    PickQC q;
    ASSERT_TRUE(q.window) << q.w.f.built.out;
    auto& shots = *q.model->m_shotTable;
    for (const char* column : {"DelayTime_1", "DelayTime_2"}) {
        const auto c = static_cast<size_t>(shots.column_index(column, DataType::Float64));
        for (size_t r = 0; r < shots.row_count(); ++r)
            shots.putDouble(r, c, -9999.0);
    }
    q.selectShot(1002);
    auto filtered = q.window->m_filteredGather;
    ASSERT_TRUE(filtered);
    ASSERT_GT(filtered->traceCount(), 10);
    int picked = 0;
    for (int i = 0; i < filtered->traceCount(); ++i) {
        // The marker plus the station's delay and the refractor time: no prediction.
        EXPECT_LT(filtered->headerDouble(i, "Trace", "Predicted"), -9000);
        picked += filtered->headerDouble(i, "Trace", "Pick_User") > 0 ? 1 : 0;
        EXPECT_EQ(filtered->headerDouble(i, "Trace", "Diff"), -9999);
    }
    EXPECT_GT(picked, 10);
    const QImage image = showAndGrab(q.window.get(), "PickQCWithoutPrediction");
    for (Painter_CompositeWidget* plot : {q.window->m_errorOffsetPlot, q.window->m_errorAzimuthPlot}) {
        EXPECT_LT(plot->m_painter->m_Viewport->m_WorldYMax, 5000);
        EXPECT_GT(plot->m_painter->m_Viewport->m_WorldYMin, -5000);
    }
    // The picks themselves are drawn.
    QWidget* plot = q.window->m_gatherPlot->m_painter;
    const QRect r(plot->mapTo(q.window.get(), QPoint(0, 0)), plot->size());
    EXPECT_GT(countColour(image, r, QColor(255, 0, 0)), 30);
}
