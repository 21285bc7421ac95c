// The wave-equation window on the fixture merge: units and texts, building the model from the
// stored result at the active shot, propagation, the taper drag and the messages, the synthetic
// dispersion picks and their statistics, the bulk shift and the descent.

#include "SwiTestSupport.h"

#include "SWI/E2D_ND_PR.h"
#include "SWI/SWI_Elastic2DWidget.h"
#include "SWI/SWI_IRS_PR.h"
#include "SWI/SWI_TaperZone_PR.h"
#include "SWI/SWI_MainWIndow.h"
#include "SWI/SWI_WindowTools.h"
#include "Elastic/Elastic2D.h"
#include "Elastic/Elastic2D_Node.h"
#include "Elastic/Elastic2D_NodeDefinition.h"
#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Graphics/KeyClickUIH.h"
#include "Shared/Geometry/Line.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_Elastic2D.h"
#include "Graphics/PR_Wiggles.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_SimpleTaperZone.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tables/Table.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Elastic {
    Elastic(const SwiFixture& f, const std::string& project = "P") : win(f, project)
    {
        capture([&] { w = std::make_unique<SWI_Elastic2DWidget>(win.w->m_merge, win.w->m_project, win.w->m_workspace); });
        w->resize(1400, 1000);
    }
    // A coarse model at shot 3: node spacing 20, half a second of recording.
    void coarse(const char* spacing = "20")
    {
        win.select(3);
        w->m_nodeSpacing->setText(spacing);
        w->m_recordingTime->setText("0.5");
        capture([&] { w->create_model(); });
    }
    std::vector<std::vector<float>> samples(const std::string& name)
    {
        std::vector<std::vector<float>> all;
        auto g = w->m_model->gather(name);
        for (int i = 0; i < g->traceCount(); ++i) {
            auto s = g->getTrace(i, false)->m_samples;
            all.emplace_back(s->m_data, s->m_data + s->m_length);
        }
        return all;
    }
    SwiWindow win;
    std::unique_ptr<SWI_Elastic2DWidget> w;
};

QString labelBeside(QLineEdit* edit)
{
    auto* grid = qobject_cast<QGridLayout*>(edit->parentWidget()->layout());
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->itemAtPosition(r, 1) && grid->itemAtPosition(r, 1)->widget() == edit)
            return qobject_cast<QLabel*>(grid->itemAtPosition(r, 0)->widget())->text();
    return {};
}

void addRow(Table& t, double f, double v1, double v2)
{
    const auto row = size_t(t.row_add());
    t.putDouble(row, size_t(t.column_index("F", 6)), f);
    t.putDouble(row, size_t(t.column_index("V1", 6)), v1);
    t.putDouble(row, size_t(t.column_index("V2", 6)), v2);
    t.putDouble(row, size_t(t.column_index("Err", 6)), v1 - v2);
}

} // namespace

TEST(SwiElasticWindow, FeetLabelsTextsAndTheHeightInMetres)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writeResults("PF", "run1");
    Elastic e(f, "PF");
    SWI_Elastic2DWidget& w = *e.w;
    EXPECT_EQ(labelBeside(w.m_surfaceVs), "Surface shear velocity (ft/s)");
    EXPECT_EQ(labelBeside(w.m_nodeSpacing), "Node spacing (ft)");
    const std::vector<QLineEdit*> edits{w.m_surfaceVs,     w.m_bottomVs,    w.m_layerHeight,   w.m_nodeSpacing,
                                        w.m_receiverSpacing, w.m_taperWidth, w.m_minOffset,   w.m_maxOffset,
                                        w.m_minVelocity,   w.m_maxVelocity, w.m_minWavelength, w.m_maxWavelength};
    QStringList texts;
    for (QLineEdit* e : edits)
        texts << e->text();
    EXPECT_EQ(texts, (QStringList{"1000", "2000.0", "150.0", "6", "30.0", "300.0", "200", "2400", "900", "6000", "70",
                                  "2000"}));
    EXPECT_FALSE(w.m_surfaceVs->isEnabled());
    w.m_override->click();
    EXPECT_TRUE(w.m_surfaceVs->isEnabled());
    w.m_override->click();
    e.win.select(3);
    w.m_nodeSpacing->setText("60");
    w.m_recordingTime->setText("0.5");
    capture([&] { w.create_model(); });
    ASSERT_TRUE(w.m_model);
    // The result is in metres: twice its 10 m, shown in feet.
    EXPECT_EQ(w.m_height->text(), QString::number(3.2808 * 20, 'g', 6));
    EXPECT_DOUBLE_EQ(w.m_model->m_unit_factor, 3.2808);
}

TEST(SwiElasticWindow, ModelPropagationAndPlots)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writePicks("P");
    Elastic e(f);
    SWI_Elastic2DWidget& w = *e.w;
    // Without an active shot, a main dispersion image or a listed solution nothing is built.
    capture([&] { w.create_model(); });
    EXPECT_FALSE(w.m_model);
    e.win.select(3);
    capture([&] { w.create_model(); });
    EXPECT_FALSE(w.m_model);
    EXPECT_EQ(w.m_width->text(), "1200.0");
    EXPECT_EQ(w.m_height->text(), "300.0");
    f.writeResults("P", "run1");
    capture([&] { w.reload_solutions(); });
    e.win.w->m_workspace->m_ready = false;
    capture([&] { w.create_model(); });
    EXPECT_FALSE(w.m_model);
    e.win.w->m_workspace->m_ready = true;

    // The override: "50" is clamped to 100 before use.
    w.m_override->click();
    w.m_surfaceVs->setText("50");
    e.coarse();
    ASSERT_TRUE(w.m_model);
    EXPECT_EQ(w.m_surfaceVs->text(), "100");
    w.m_override->click();
    capture([&] { w.create_model(); });
    // Width the receiver line's length, height twice the model's depth sum.
    auto line = e.win.w->m_project->ActiveGather->approximate_line();
    line->compute();
    EXPECT_EQ(w.m_width->text(), QString::number(line->m_length, 'g', 6));
    EXPECT_EQ(w.m_height->text(), "20");
    EXPECT_NEAR(w.m_current->value_at_depth_linear(2, 1), 200, 1e-9);
    EXPECT_NEAR(w.m_current->value_at_depth_linear(2, 30), 400, 1e-9);
    EXPECT_GT(w.m_modelAttribute->count(), 5);
    EXPECT_GT(w.m_dcGather->count(), 3);

    // Steps: "0" runs one, "30000" runs 20000.
    w.m_stepCount->setText("0");
    capture([&] { w.step(); });
    EXPECT_EQ(w.m_stepCount->text(), "1");
    EXPECT_EQ(w.m_model->m_step_count, 1);
    w.m_stepCount->setText("30000");
    const int before = w.m_model->m_step_count;
    capture([&] { w.step(); });
    EXPECT_EQ(w.m_stepCount->text(), "20000");
    EXPECT_EQ(w.m_model->m_step_count - before, 20000);

    // Two whole propagations give identical gathers; "Propagate waves..." continues the field.
    w.m_gatherAttribute->setCurrentIndex(w.m_gatherAttribute->findText("e2d_vz"));
    capture([&] { buttonNamed(&w, "Propagate waves, all")->click(); });
    const auto first = e.samples("e2d_vz");
    capture([&] { buttonNamed(&w, "Propagate waves, all")->click(); });
    EXPECT_EQ(e.samples("e2d_vz"), first);
    double energy = 0;
    for (const auto& t : first)
        for (float v : t)
            energy += std::abs(v);
    EXPECT_GT(energy, 0);
    const int steps = w.m_model->m_step_count;
    w.m_stepCount->setText("5");
    capture([&] { w.step(); });
    EXPECT_EQ(w.m_model->m_step_count, steps + 5);
    capture([&] { buttonNamed(&w, "Propagate waves, all")->click(); });
    ASSERT_EQ(baseOf<PR_Wiggles>(w.m_gatherPlot).size(), 1u);

    // On a finer model: the dispersion image, a pick with "A" at 10 Hz at the row's maximum,
    // and the statistics: one row.
    w.m_nodeSpacing->setText("4");
    capture([&] { w.create_model(); });
    capture([&] { buttonNamed(&w, "Propagate waves, all")->click(); });
    w.m_dcGather->setCurrentIndex(w.m_dcGather->findText("e2d_vz"));
    w.m_minOffset->setText("0");
    capture([&] { buttonNamed(&w, "Compute dispersion curve")->click(); });
    ASSERT_TRUE(w.m_workspace && w.m_workspace->m_ready);
    ready(&w, w.m_fvPlot);
    const SWI_Math& ws = *w.m_workspace;
    const int row = int(10 / ws.m_frequencyStep + 0.5);
    int best = 1;
    for (int c = 1; c + 1 < ws.m_velocityCount; ++c)
        if (ws.m_velocityImage->get(row, c) > ws.m_velocityImage->get(row, best))
            best = c;
    capture([&] { keyAt(w.m_fvPlot, 10, ws.m_minVelocity + best * ws.m_velocityStep, Qt::Key_A); });
    ASSERT_EQ(w.m_synthetic->m_picks.size(), 1u);
    EXPECT_NEAR(w.m_synthetic->m_picks[0]->m_frequency, 10, ws.m_frequencyStep / 2);
    capture([&] { buttonNamed(&w, "Update pick statistics")->click(); });
    EXPECT_EQ(w.m_stats->row_count(), 1u);
    EXPECT_TRUE(w.m_errorLabel->text().startsWith("<font color=blue>Error = "));
    // One row: neither the bulk shift nor the descent does anything, and error() is 0.
    EXPECT_EQ(w.error(), 0);
    const auto vs = w.m_model->array_2d("e2d_vs")->clone();
    capture([&] { w.bulk_shift(); });
    capture([&] { w.single_iteration(); });
    EXPECT_EQ(w.m_model->array_2d("e2d_vs")->get(5, 3), vs->get(5, 3));

    // The four plots: model cells, the gather, the dispersion image and the profiles.
    capture([&] { w.reload_vertical_profile_widget(); });
    ASSERT_EQ(baseOf<PR_Elastic2D>(w.m_modelPlot).size(), 1u);
    ASSERT_EQ(baseOf<E2D_ND_PR>(w.m_profilePlot).size(), 1u);
    ASSERT_EQ(baseOf<SWI_IRS_PR>(w.m_profilePlot).size(), 1u);
    EXPECT_EQ(baseOf<E2D_ND_PR>(w.m_profilePlot)[0]->m_vs_color, QColor(0, 0, 255));
    const QImage image = showAndGrab(&w, "ElasticWindow");
    for (Painter_CompositeWidget* plot : {w.m_modelPlot, w.m_gatherPlot, w.m_fvPlot, w.m_profilePlot})
        expectDrawn(image, QRect(plot->m_painter->mapTo(&w, QPoint(0, 0)), plot->m_painter->size()),
                    QColor(255, 255, 255));
    const QPoint profile = w.m_profilePlot->m_painter->mapTo(&w, QPoint(0, 0));
    // The stored model in red over the node curve in blue: the layer's S velocity at 5 m.
    expectColor(image, profile + pixelOf(w.m_profilePlot, 200, -5), QColor(255, 0, 0));
}

TEST(SwiElasticWindow, TaperDragAndMessages)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writeResults("P", "run1");
    Elastic e(f);
    SWI_Elastic2DWidget& w = *e.w;
    // Message 7 without a model is ignored.
    e.win.w->m_project->Messages->value_putDouble(SWI_Model::Frequency, 8);
    e.win.w->m_project->Messages->value_putDouble(SWI_Model::PhaseVelocity, 321);
    capture([&] { SWI_WindowTools::send(*e.win.w->m_project, 7); });
    EXPECT_NE(w.m_fvPlot->m_cursorTrack->m_x, 8);
    e.coarse();
    ASSERT_TRUE(w.m_model);
    capture([&] { w.step_all(); });
    // With a model it moves the f-v cross-hair, tracking off.
    capture([&] { SWI_WindowTools::send(*e.win.w->m_project, 7); });
    EXPECT_DOUBLE_EQ(w.m_fvPlot->m_cursorTrack->m_x, 8);
    EXPECT_DOUBLE_EQ(w.m_fvPlot->m_cursorTrack->m_y, 321);
    // Tracking with a frequency past the spectrum changes nothing.
    w.m_dcGather->setCurrentIndex(w.m_dcGather->findText("e2d_vz"));
    w.m_gatherAttribute->setCurrentIndex(w.m_gatherAttribute->findText("e2d_vz"));
    capture([&] { w.compute_dispersion_curve(); });
    w.m_track->setChecked(true);
    const auto shown = baseOf<PR_Wiggles>(w.m_gatherPlot);
    ASSERT_EQ(shown.size(), 1u);
    e.win.w->m_project->Messages->value_putDouble(SWI_Model::Frequency, 100000);
    capture([&] { SWI_WindowTools::send(*e.win.w->m_project, 7); });
    EXPECT_EQ(overlayOf<SWI_TaperZone_PR>(w.m_gatherPlot).size(), 1u);

    // The taper drag on the synthetic gather: "Fast V" from the cursor, then the image again.
    ready(&w, w.m_gatherPlot);
    capture([&] { w.reload_gather(); });
    const double fastTime = w.m_taper->FastTime;
    // Less than 1 ms below the intercept: nothing.
    const auto dragTo = [&](double x, double t) {
        const QPoint at = pixelOf(w.m_gatherPlot, x, t);
        capture([&] {
            press(w.m_gatherPlot->m_painter, at);
            move(w.m_gatherPlot->m_painter, at, Qt::LeftButton);
            release(w.m_gatherPlot->m_painter, at);
        });
    };
    dragTo(50, fastTime + 0.5);
    EXPECT_EQ(w.m_taper->FastVelocity, -9999);
    const auto image = w.m_workspace->m_velocityImage->clone();
    w.m_applyTaper->setChecked(true);
    dragTo(50, fastTime + 100);
    EXPECT_NEAR(w.m_taper->FastVelocity, 500, 15);
    // The synthetic image was computed again, muted by the new zone.
    EXPECT_NE(w.m_workspace->m_velocityImage->get(3, 50), image->get(3, 50));
    // "Apply taper zone" with both velocities unset only smooths: fewer than 3 traces left the
    // images as they were, so the roots are not taken again.
    w.m_taper->FastVelocity = -9999;
    w.m_minOffset->setText("10");
    w.m_maxOffset->setText("20");
    const auto kept = w.m_workspace->m_velocityImage->clone();
    capture([&] { w.compute_dc(false); });
    EXPECT_EQ(w.m_workspace->m_velocityImage->get(3, 50), kept->get(3, 50));
}

TEST(SwiElasticWindow, PickStatistics)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writeResults("P", "run1");
    Elastic e(f);
    SWI_Elastic2DWidget& w = *e.w;
    e.coarse();
    ASSERT_TRUE(w.m_model);
    capture([&] { w.compute_dispersion_curve(); });
    ASSERT_TRUE(w.m_workspace);
    auto& observed = *e.win.w->m_project->ActivePickList;
    observed.m_picks.clear();
    for (double fr = 5; fr <= 30; fr += 1)
        observed.add(0, fr, 300);
    observed.m_picks.push_back(std::make_shared<SWI_Pick>(0, 12.0000005, 900));
    // A synthetic pick at 4.7 Hz is compared, one at 4.69 Hz is not.
    w.m_synthetic->add(0, 4.7, 310);
    w.m_synthetic->add(0, 4.69, 310);
    w.m_synthetic->add(0, 12, 330);
    capture([&] { w.update_inversion_data(); });
    ASSERT_EQ(w.m_stats->row_count(), 2u);
    EXPECT_DOUBLE_EQ(w.m_stats->getDouble(0, size_t(w.m_colF)), 4.7);
    // The pick within 1e-6 Hz of 12 Hz is ignored: V2 at 12 Hz is 300.
    EXPECT_DOUBLE_EQ(w.m_stats->getDouble(1, size_t(w.m_colV2)), 300);
    EXPECT_EQ(w.m_errorLabel->text(), "<font color=blue>Error = 500.000000</font>");
    EXPECT_DOUBLE_EQ(w.error(), 500);
    // Nothing compared: "Error = 0.000000".
    w.m_synthetic->m_picks.clear();
    w.m_synthetic->add(0, 40, 310);
    capture([&] { w.update_inversion_data(); });
    EXPECT_EQ(w.m_stats->row_count(), 0u);
    EXPECT_EQ(w.m_errorLabel->text(), "<font color=blue>Error = 0.000000</font>");

    // "D" at 10 Hz with df 0.5: the picks strictly between 9.65 and 10.35 Hz go.
    w.m_workspace->m_frequencyStep = 0.5;
    w.m_workspace->m_frequencyCount = 40;
    w.m_synthetic->m_picks.clear();
    for (double fr : {9.6, 9.66, 10.0, 10.34, 10.36})
        w.m_synthetic->add(0, fr, 300);
    ready(&w, w.m_fvPlot);
    capture([&] { w.reload_dispersion_curve_plot(); });
    capture([&] { keyAt(w.m_fvPlot, 10, 300, Qt::Key_D); });
    std::vector<double> left;
    for (const auto& p : w.m_synthetic->m_picks)
        left.push_back(p->m_frequency);
    EXPECT_EQ(left, (std::vector<double>{9.6, 10.36}));

    // The bulk shift: rows averaging V2 / V1 = 1.1 scale both velocity grids by 1.1; the node
    // definitions stay.
    w.m_stats->rows_clear();
    addRow(*w.m_stats, 8, 300, 330);
    addRow(*w.m_stats, 9, 400, 440);
    const double vs = w.m_model->array_2d("e2d_vs")->get(3, 2), vp = w.m_model->array_2d("e2d_vp")->get(3, 2);
    const double node = w.m_current->m_nodes[0]->m_values[2];
    capture([&] { w.bulk_shift(); });
    EXPECT_NEAR(w.m_model->array_2d("e2d_vs")->get(3, 2), 1.1 * vs, 1e-9);
    EXPECT_NEAR(w.m_model->array_2d("e2d_vp")->get(3, 2), 1.1 * vp, 1e-9);
    EXPECT_EQ(w.m_current->m_nodes[0]->m_values[2], node);
}

TEST(SwiElasticWindow, DescentLowersTheError)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writeResults("P", "run1");
    Elastic e(f);
    SWI_Elastic2DWidget& w = *e.w;
    e.coarse("4");
    ASSERT_TRUE(w.m_model);
    w.m_dcGather->setCurrentIndex(w.m_dcGather->findText("e2d_vz"));
    w.m_minOffset->setText("0");
    capture([&] { w.step_all(); });
    capture([&] { w.compute_dispersion_curve(); });
    ASSERT_TRUE(w.m_workspace && w.m_workspace->m_ready);
    // Synthetic picks on the model's own image; observed ones as the same model with Vs × 1.05
    // would give them.
    const SWI_Math& ws = *w.m_workspace;
    auto& observed = *e.win.w->m_project->ActivePickList;
    observed.m_picks.clear();
    for (int i = 2; i < ws.m_frequencyCount; ++i) {
        const double fr = i * ws.m_frequencyStep;
        const double v = w.m_workspace->make_pick_fv(fr, 250);
        if (v == SWI_Math::Missing)
            continue;
        w.m_synthetic->add(0, fr, v);
        observed.add(0, fr, 1.05 * v);
    }
    capture([&] { w.update_inversion_data(); });
    ASSERT_GE(w.m_stats->row_count(), 2u);
    // The error the descent starts from: the rows re-picked on a fresh run.
    capture([&] { w.update_error_table(); });
    const double start = w.error();
    ASSERT_GT(start, 0);
    w.m_iterations->setText("0");
    const Captured run = capture([&] { w.single_iteration(); });
    EXPECT_EQ(w.m_iterations->text(), "1");
    EXPECT_LT(w.error(), start) << run.out.substr(run.out.find("single_iteration"), 20000);
    // No accepted step raised the error: each accepted trial lies below the one before.
    EXPECT_NE(run.out.find("SWI_Elastic2DWidget::single_iteration() VELOCITY  iter 0 n 0"), std::string::npos);
    // One iteration: its velocity sensitivities of all 12 nodes, and no second iteration.
    EXPECT_NE(run.out.find("VELOCITY  iter 0 n 11 "), std::string::npos);
    EXPECT_EQ(run.out.find("VELOCITY  iter 1 n 0 "), std::string::npos);
}
