/*
 * Shows the frequency-wavenumber image of the shared workspace, optionally sheared by a linear
 * moveout, and turns key and polyline events into picks. reload_plot() copies and shears the image
 * and derives the moveout line; load_dispersion_curve_plot_fk() then stacks image, picks,
 * predicted curves and solution on the plot. Since the plot shows wavenumber minus that line,
 * handlers add lmo() to a plot position before using it, and the tracking cursor subtracts it.
 * Pointer moves and edits are announced as project messages, and handle_message() answers those of
 * this window as well.
 */
#include "SWI/SWI_MDI_DC_FK_Widget.h"

#include "SWI/SWI_DispersionImage_PR.h"
#include "SWI/SWI_PickMode_PR.h"
#include "SWI/SWI_Picks_PR.h"
#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_LMO.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_PickList.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_Array2D.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Tools_Qt.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QSplitter>

#include <algorithm>
#include <cmath>

namespace Velmora {

SWI_MDI_DC_FK_Widget::SWI_MDI_DC_FK_Widget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                                           std::shared_ptr<SWI_Math> workspace)
    : BoxLayoutWidget(new QVBoxLayout(), 3, 3)
    , SWI_DispersionPicking(std::move(merge), std::move(project), std::move(workspace))
{
    BoxLayoutWidget* top = addHorizontalBoxLayoutWidget(0, 3, 3);
    m_applyMoveout = top->addCheckBox("Apply linear moveout", 0, this, SLOT(reload_plot()));
    m_slope = new SliderParameter_Double("Slope", 0, -0.5, 2);
    top->addWidget(m_slope, 10);
    connect(m_slope, &SliderParameter_Double::valueChanged, this, &SWI_MDI_DC_FK_Widget::handleLMOSlider);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(createPicking(this));
    splitter->addWidget(m_plot);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    addWidget(splitter, 10);

    connect(m_clickUIH.get(), &UIH::userEvent, this, &SWI_MDI_DC_FK_Widget::handleMouseClick_FK);
    connect(m_moveUIH.get(), &UIH::userEvent, this, &SWI_MDI_DC_FK_Widget::handleMouseMove_FK);
    connect(m_keyUIH.get(), &UIH::userEvent, this, &SWI_MDI_DC_FK_Widget::handleKeyClick_FK);
    connect(m_lineUIH.get(), &UIH::userEvent, this, &SWI_MDI_DC_FK_Widget::handlePolyLine_Left_FK);
    connect(m_keyLineUIH.get(), &UIH::userEvent, this, &SWI_MDI_DC_FK_Widget::handlePolyLine_Key_FK);
    connect(m_project.get(), &SWI_Model::message, this, &SWI_MDI_DC_FK_Widget::handle_message);
    reload_solutions();
    showBand();
    reload_plot();
}

SWI_MDI_DC_FK_Widget::~SWI_MDI_DC_FK_Widget() = default;

bool SWI_MDI_DC_FK_Widget::hasImage() const
{
    return m_workspace && m_workspace->m_ready && m_workspace->m_wavenumberImage && m_workspace->m_frequencyStep > 0;
}

// Wavenumber that the moveout line removes at this frequency; 0 while no moveout is applied. The
// true wavenumber is plot y plus this value.
double SWI_MDI_DC_FK_Widget::lmo(double frequency) const
{
    return double(float(m_moveoutIntercept + m_moveoutSlope * frequency));
}

// Moves x to the nearest image row and records that row and its frequency as the workspace's
// current pick position. It dereferences the image, so callers check hasImage() first.
int32_t SWI_MDI_DC_FK_Widget::snapRow(double x)
{
    SWI_Math& w = *m_workspace;
    const int32_t last = std::max(0, w.m_wavenumberImage->m_length1 - 1);
    const int32_t i = std::min(w.nearestRow(x), last);
    w.m_pickFrequencyRow = i;
    w.m_pickFrequency = w.rowFrequency(i);
    return i;
}

void SWI_MDI_DC_FK_Widget::apply_band()
{
    applyBand();
    reload_plot();
}

void SWI_MDI_DC_FK_Widget::reload_solutions()
{
    SWI_WindowTools::reloadSolutions(*m_project, m_solutions);
}

void SWI_MDI_DC_FK_Widget::handleLMOSlider(QWidget*)
{
    reload_plot();
}

void SWI_MDI_DC_FK_Widget::reload_plot()
{
    if (!hasImage()) {
        // A computation that made no image (too few traces) keeps the previous shot's image in
        // the workspace; showing it under the new shot's picks would mislead, so the plot empties.
        if (m_image) {
            m_image.reset();
            m_working.reset();
            load_dispersion_curve_plot_fk();
        }
        return;
    }
    const SWI_Math& w = *m_workspace;
    // The shear is applied to a copy, because the workspace's image is shared and each reload must
    // start from the unsheared one.
    m_working = w.m_wavenumberImage->clone();
    if (!m_lmo)
        m_lmo = std::make_shared<SWI_LMO>();
    const int32_t rows = m_working->m_length1;
    if (!m_shifts || m_shifts->m_length != uint64_t(rows))
        m_shifts = Array_Float_1D::instance(uint64_t(rows));
    // The array is reused while the row count stays the same, so the last shear's shifts must be
    // wiped; without moveout they have to read 0.
    m_shifts->clear(0);
    m_moveoutSlope = 0;
    m_moveoutIntercept = 0;
    const double angle = m_slope->value();
    if (angle > 0 && m_applyMoveout->isChecked()) {
        m_lmo->apply_lmo_center(angle, m_working, m_shifts);
        // Shifts are counted in wavenumber samples, and the line is laid through the first and
        // last. With 101 rows 0.1 Hz apart from 2 Hz, a wavenumber step of 0.0001 and shifts from
        // 0 to 50, the slope is 0.005 / 10 = 0.0005 and the intercept -0.001, so lmo(2) is 0 and
        // lmo(12) is 0.005.
        const double firstShift = m_shifts->m_data[0] * w.m_wavenumberStep;
        // One frequency row has no slope to measure.
        if (rows > 1)
            m_moveoutSlope = (m_shifts->m_data[rows - 1] * w.m_wavenumberStep - firstShift)
                             / ((rows - 1) * w.m_frequencyStep);
        // The line is stated in absolute frequency: the first row may lie above 0 Hz.
        m_moveoutIntercept = firstShift - m_moveoutSlope * w.m_minFrequency;
    }
    m_picks->m_lmo_slope = m_moveoutSlope;
    m_picks->m_lmo_intercept = m_moveoutIntercept;
    m_image = std::make_shared<SWI_DispersionImage_PR>(m_working, w.m_minFrequency, w.m_firstWavenumber,
                                                       w.m_frequencyStep, w.m_wavenumberStep);
    load_dispersion_curve_plot_fk();
}

void SWI_MDI_DC_FK_Widget::load_dispersion_curve_plot_fk()
{
    SWI_WindowTools::clearPlot(m_plot);
    if (!m_workspace || !m_image) {
        m_plot->unzoom();
        return;
    }
    m_plot->addRenderable_Base(m_image, 1000);
    m_picks->m_lmo_slope = m_moveoutSlope;
    m_picks->m_lmo_intercept = m_moveoutIntercept;
    addPickLayers(SWI_Picks_PR::WavenumberLevel);
    SWI_WindowTools::addPredictedCurves(*m_project, m_plot, true, m_moveoutSlope, m_moveoutIntercept);
    // The solution's phase velocities as wavenumbers f / v, lowered by the moveout line.
    std::vector<std::pair<double, double>> points;
    for (const auto& [f, v] : overlaidSolution())
        if (v != 0)
            points.emplace_back(f, f / v - (m_moveoutSlope * f + m_moveoutIntercept));
    if (auto curve = SWI_WindowTools::solutionRenderable(std::move(points)))
        m_plot->addRenderable_Overlay(curve, 1000);
    finishPlot(true, 2, "Wavenumber");
}

void SWI_MDI_DC_FK_Widget::handleMouseClick_FK(UIH*) {}

void SWI_MDI_DC_FK_Widget::handleMouseMove_FK(UIH*)
{
    if (!hasImage())
        return;
    const double f = m_workspace->rowFrequency(snapRow(m_moveUIH->m_WorldX));
    // Back to the true wavenumber: at 10 Hz a plot y of 0.015 with a moveout of 0.005 gives k =
    // 0.02 and a phase velocity of 500. Values below 1e-6 are dropped, which keeps f / k from
    // dividing by zero or turning negative.
    const double k = m_moveUIH->m_WorldY + lmo(f);
    if (k < 1e-6)
        return;
    m_project->Messages->value_putDouble(SWI_Model::Frequency, f);
    m_project->Messages->value_putDouble(SWI_Model::PhaseVelocity, f / k);
    SWI_WindowTools::send(*m_project, 7);
}

void SWI_MDI_DC_FK_Widget::handleKeyClick_FK(UIH*)
{
    if (common_key(m_keyUIH))
        return;
    if (!hasImage() || !m_project->ActivePickList || !m_shifts)
        return;
    SWI_PickList& picks = *m_project->ActivePickList;
    const int32_t i = snapRow(m_keyUIH->m_WorldX);
    const double f = m_workspace->rowFrequency(i);
    const double s = uint64_t(i) < m_shifts->m_length ? m_shifts->m_data[i] : 0;
    const double k = m_keyUIH->m_WorldY + lmo(f);
    if (k < 1e-6)
        return;
    if (m_keyUIH->m_Key == Qt::Key_A) {
        if (m_working) {
            // Key A works on the sheared copy, so the row's shift goes along with its sign
            // reversed; a Missing result adds no pick. Other keys pass the pointer's own velocity
            // f / k to editPicks().
            const double v = m_workspace->make_pick_fk(f, k, m_working, -s);
            if (v != SWI_Math::Missing)
                picks.add(m_pickMode, m_workspace->m_pickFrequency, v);
        }
    } else {
        SWI_WindowTools::editPicks(picks, m_keyUIH->m_Key, m_pickMode, f, f / k, m_workspace->m_frequencyStep);
    }
    SWI_WindowTools::send(*m_project, 3);
}

void SWI_MDI_DC_FK_Widget::handlePolyLine_Left_FK(UIH*)
{
    handlePolyLine_FK(m_lineUIH);
}

void SWI_MDI_DC_FK_Widget::handlePolyLine_Key_FK(UIH*)
{
    handlePolyLine_FK(m_keyLineUIH);
}

void SWI_MDI_DC_FK_Widget::handlePolyLine_FK(std::shared_ptr<PolyLineUIH> line)
{
    if (!line || line->m_Active || !m_project->ActivePickList)
        return;
    const bool shift = SWI_WindowTools::shiftHeld(*line);
    if (m_working && hasImage() && m_shifts) {
        line->print();
        // Each image row gets at most one pick, and rows where the line has no cut are skipped.
        // With Shift held the line itself gives the velocity, otherwise make_pick_fk() derives it
        // from the sheared image; either way only velocities above 220 are stored.
        for (int32_t i = 0; i < m_working->m_length1; ++i) {
            const double f = m_workspace->rowFrequency(i);
            bool found = false;
            const double y = line->cut_Y(f, found);
            if (!found)
                continue;
            const double k = y + lmo(f);
            if (k < 1e-6)
                continue;
            const double v = shift ? f / k : m_workspace->make_pick_fk(f, k, m_working, -m_shifts->m_data[i]);
            if (v > 220)
                m_project->ActivePickList->add(m_pickMode, f, v);
        }
    }
    // Reached without an image too, so a finished line is restarted even when it could pick
    // nothing.
    line->restart();
    SWI_WindowTools::send(*m_project, 3);
}

void SWI_MDI_DC_FK_Widget::handle_message()
{
    switch (SWI_WindowTools::code(*m_project)) {
    case 1:
        reload_plot();
        break;
    case 6:
        showBand();
        reload_plot();
        break;
    case 3:
        // Changed picks need only a repaint, which spares a new copy and shear of the image after
        // each edit.
        SWI_WindowTools::repaint(m_plot);
        break;
    case 7: {
        const double f = m_project->Messages->value_getDouble(SWI_Model::Frequency, 0);
        const double v = m_project->Messages->value_getDouble(SWI_Model::PhaseVelocity, 0);
        // Reverses handleMouseMove_FK(): 10 Hz and 500 give 0.02, shown at 0.015 under a moveout
        // of 0.005. Where v / f is 1 or less the wavenumber is held at 1; so it is when both
        // values are 0, since the resulting NaN compares false.
        const double k = v / f > 1 ? f / v : 1;
        m_plot->setTrackCursorXY(f, k - lmo(f));
        SWI_WindowTools::repaint(m_plot);
        break;
    }
    default:
        break;
    }
}

} // namespace Velmora
