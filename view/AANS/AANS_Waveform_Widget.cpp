/*
 * Turns one AANS section into an acoustic wave simulation, steered from a column of fields beside
 * three stacked plots. setProfile takes the section and fills in the derived numbers, createFWI
 * builds the grid held in m_fwi, createSynthetic can replace its velocities with flat layers, and
 * propagate advances the wave; reloadPlots redraws after each of the last three. m_valid speaks
 * for the section and m_fwi->m_valid for the built model, so the two can differ. The free
 * functions at the top work out numerically how large a time step the scheme bears, and that bound
 * feeds the printed rule, the coloured label and both refusals.
 */
#include "AANS/AANS_Waveform_Widget.h"

#include "AANS/AANS_Model.h"
#include "AANS/AANS_Profile.h"
#include "FWI/FWI_Profile.h"
#include "Gather/Gather.h"
#include "Graphics/PR_FWI_Profile.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Velmora {

namespace {

QString g6(double v) { return QString::number(v, 'g', 6); }

// The format must hold exactly one conversion, taking a double; text past 127 characters is cut.
QString formatF(const char* format, double v)
{
    char text[128];
    std::snprintf(text, sizeof text, format, v);
    return Utf8::toQt(text);
}

// A value label in column 1 after its label in column 0.
ColorLabel* valueRow(GridLayoutGroupBox* box, const QString& label, int row)
{
    return box->addLabelColorLabel(label, "", row);
}

// One axis of the modeller's fourth-order Laplacian (4/3 and -1/12 for the first and second
// neighbours, -5/2 for the node) applied to a plane wave of wavenumber k per node: the factor
// by which minus the operator scales it. Its largest value, 16/3, is at the Nyquist wavenumber.
double laplacianSymbol(double k)
{
    // Each neighbour weight counts twice, once per side, which turns 4/3 into 8/3 and 1/12 into
    // 1/6. At k = 0 the terms cancel (2.5 - 8/3 + 1/6 = 0), so a constant field is left as it is.
    return 2.5 - (8.0 / 3.0) * std::cos(k) + (1.0 / 6.0) * std::cos(2 * k);
}

// The modeller's step, q += dt·v²·L(p)/h² then p += dt·q, scales a plane wave's (p, q) by a
// matrix of determinant 1 and trace 2 - s, s = (v·dt/h)² times the wave's symbol: its largest
// eigenvalue in size is 1 up to s = 4 and grows beyond.
double stepRadius(double s)
{
    // Between 0 and 4 the root below would be of a negative number: the eigenvalues are then a
    // complex pair of size 1, and the wave turns without growing. Beyond 4 growth is quick: s =
    // 4.5 gives (2.5 + 1.5) / 2 = 2, a doubling at every step.
    if (s <= 4)
        return 1;
    return (s - 2 + std::sqrt(s * s - 4 * s)) / 2;
}

// The largest growth per step of any plane wave at Courant number c (v·dt/h).
double worstGrowth(double c, bool verticalSmoothing)
{
    constexpr int samples = 4096;
    constexpr double pi = 3.14159265358979323846;
    double worst = 0;
    // Both ends are sampled. At kz = 0 the smoothing factor is 1 and the radius at least 1, so the
    // result does not fall below 1 and a stable c shows as 1.
    for (int n = 0; n <= samples; ++n) {
        const double kz = pi * n / samples;
        // The horizontal wavenumber at which the step grows most is the Nyquist one: the symbol
        // peaks there and nothing else depends on it.
        const double s = c * c * (laplacianSymbol(pi) + laplacianSymbol(kz));
        // The three-point smoothing down every column after each step scales the wave by
        // (1 + cos kz) / 2.
        const double smoothing = verticalSmoothing ? 0.5 * (1 + std::cos(kz)) : 1.0;
        // The product is what counts: at kz = pi the smoothing factor is 0, which wipes out the
        // wave with the largest symbol, so with smoothing the limit is set by a wave near kz = pi
        // / 2.
        worst = std::max(worst, smoothing * stepRadius(s));
    }
    return worst;
}

} // namespace

// Bisects on worstGrowth, because with smoothing the limit is a balance of damping and growth over
// all kz. The results are about 0.766 with the smoothing and 0.612 without; the second agrees with
// c² * 32/3 = 4.
double AANS_Waveform_Widget::stableCourant(bool verticalSmoothing)
{
    auto solve = [](bool smoothing) {
        // The growth rises with c for every wave, so the stable range is [0, c*]: halve [0, 2].
        double lo = 0, hi = 2;
        for (int i = 0; i < 60; ++i) {
            // The 1e-12 keeps rounding from marking a stable c as growing. lo moves only to a c
            // that passed, so the value returned lies on the stable side.
            const double mid = 0.5 * (lo + hi);
            (worstGrowth(mid, smoothing) <= 1 + 1e-12 ? lo : hi) = mid;
        }
        return lo;
    };
    // A solve takes 60 scans of 4097 waves, so both answers are worked out at the first call and
    // kept for the life of the process.
    static const double smoothed = solve(true);
    static const double plain = solve(false);
    return verticalSmoothing ? smoothed : plain;
}

double AANS_Waveform_Widget::stableTimeStep(double grid, double vMax)
{
    // Negated tests, so that NaN is turned away along with zero and negative values.
    if (!(grid > 0) || !(vMax > 0))
        return 0;
    // Grid over velocity is in seconds, hence the 1000. The bound is the one with smoothing: a
    // grid of 12.5 and a velocity of 20000 give about 0.479 ms.
    return stableCourant() * grid / vMax * 1000;
}

AANS_Waveform_Widget::AANS_Waveform_Widget(std::shared_ptr<Program_Merge> merge, const std::string& modelName)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge))
{
    m_fwi = std::make_shared<FWI_Profile>();
    if (m_merge)
        m_model = m_merge->aans_get(modelName, false);
    // Stays true until the first setProfile ends, so handleComboWaveSize does nothing before then.
    m_loading = true;
    addWidget(createLeft());
    addWidget(createRight());
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    checkModelOptions();
    connect(&ModelWork::singleton(), &ModelWork::modelRead, this, &AANS_Waveform_Widget::handleModelRead);
}

void AANS_Waveform_Widget::handleModelRead(const QString& folder, const ModelWork::Announced& read)
{
    const auto model = read.as<AANS_Model>();
    // Swaps the pointer and nothing else: the section, the built model and the plots stay. With a
    // null m_model there is no folder to compare, so the announced object is not taken.
    if (model && m_model && Utf8::toStd(folder) == m_model->m_path)
        m_model = model;
}

AANS_Waveform_Widget::~AANS_Waveform_Widget() = default;

QWidget* AANS_Waveform_Widget::createLeft()
{
    auto* column = new BoxLayoutWidget(new QVBoxLayout, 3, 3);

    GridLayoutGroupBox* section = column->addGridLayoutGroupBox("AANS profile description", 0, 3, 3);
    m_validLabel = valueRow(section, "Valid?", 0);
    m_sectionNodesZ = valueRow(section, "Node count, vertical", 1);
    m_sectionNodesX = valueRow(section, "Node count, horizontal", 2);
    m_sectionSpacing = valueRow(section, "Node spacing (ft/m)", 3);
    m_minimumVelocity = valueRow(section, "Minimum velocity", 4);
    m_maximumVelocity = valueRow(section, "Maximum velocity", 5);

    GridLayoutGroupBox* model = column->addGridLayoutGroupBox("2D model description", 0, 3, 3);
    m_spacing = new QComboBox;
    model->addLabelWidget("Node spacing (ft/m)", m_spacing, 0);
    connect(m_spacing, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &AANS_Waveform_Widget::handleComboWaveSize);
    // SLOT() names are matched as text at run time, so renaming a slot still compiles but leaves
    // its fields and buttons without effect.
    m_buffer = model->addLabelLineEdit("Number of buffer nodes", "40", 1, this, SLOT(checkModelOptions()));
    m_ricker = model->addLabelLineEdit("Ricker dominant frequency", "15", 2, this, SLOT(checkModelOptions()));
    m_modelNodesZ = valueRow(model, "Node count, vertical", 3);
    m_modelNodesX = valueRow(model, "Node count, horizontal", 4);

    GridLayoutGroupBox* dispersion = column->addGridLayoutGroupBox("Numerical dispersion relationship", 0, 3, 3);
    // The 6.3 is typed again in computeRelations; the two must change together.
    dispersion->addLabel("6.3 < v_min / (grid * f_max)", 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    m_maximumFrequency = valueRow(dispersion, "Maximum frequency", 1);
    m_maximumGrid = valueRow(dispersion, "Maximum grid size", 2);

    GridLayoutGroupBox* stability = column->addGridLayoutGroupBox("Numerical stability relationship", 0, 3, 3);
    // Taken from the solver instead of typed in, so the rule shown (0.766) is the one
    // refuseUnstable applies.
    stability->addLabel(QString("dt < %1 * grid / v_max").arg(stableCourant(), 0, 'f', 3), 0, 1,
                        Qt::AlignLeft | Qt::AlignVCenter);
    m_maximumDt = valueRow(stability, "Maximum dt", 1);
    m_timeStep = stability->addLabelLineEdit("Time step (ms)", "0.5", 2, this, SLOT(checkModelOptions()));

    column->addSpacing(30);
    column->addPushButton("Generate 2D model", 0, this, SLOT(createFWI()));

    GridLayoutGroupBox* current = column->addGridLayoutGroupBox("Current model description", 0, 3, 3);
    m_gridSize = valueRow(current, "Grid size (ft/m)", 0);
    m_currentTimeStep = valueRow(current, "Time step (ms)", 1);
    m_currentRicker = valueRow(current, "Ricker dominant frequency", 2);
    m_propagation = current->addLabelLineEdit("Propagation time (ms)", "50", 3, nullptr, nullptr);
    current->addPushButton("Propagate", 4, 1, this, SLOT(propagate()));
    m_currentTime = valueRow(current, "Current time (ms)", 5);

    auto* tabs = new QTabWidget;
    auto* synthetic = new GridLayoutWidget(3, 3);
    synthetic->addLabel(" ", 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    synthetic->addLabel("Thickness", 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
    synthetic->addLabel("Velocity", 0, 2, Qt::AlignLeft | Qt::AlignVCenter);
    // Layer n of the form is entry n - 1 of both vectors. createSynthetic indexes them up to
    // LayerCount, so each pass must add to both.
    for (int n = 1; n <= LayerCount; ++n) {
        synthetic->addLabel(QString::asprintf("Layer %d", n), n, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_thickness.push_back(synthetic->addLineEdit(n == LayerCount ? "Semi infinite" : "300", n, 1, nullptr, nullptr));
        m_velocity.push_back(synthetic->addLineEdit("3000", n, 2, nullptr, nullptr));
    }
    synthetic->addPushButton("Create synthetic", LayerCount + 1, 1, this, SLOT(createSynthetic()));
    tabs->addTab(synthetic, "Synthetic");
    column->addWidget(tabs, 10);
    Tools_Qt::fontResize(column, -1, true);
    return column;
}

QWidget* AANS_Waveform_Widget::createRight()
{
    auto* plots = new QSplitter(Qt::Vertical);
    plots->setMinimumWidth(400);
    for (Painter_CompositeWidget** plot : {&m_velocityPlot, &m_wavefieldPlot, &m_gatherPlot}) {
        *plot = new Painter_CompositeWidget(nullptr, false, true, 1);
        plots->addWidget(*plot);
    }
    return plots;
}

// Clears first and fills second: the first checkModelOptions runs with m_valid false and wipes
// what the former section left, the second writes the new values. A null or invalid section gets
// the first alone.
void AANS_Waveform_Widget::setProfile(std::shared_ptr<AANS_Profile> profile)
{
    Errors::printLine("AANS_Waveform_Widget::setProfile ");
    m_profile = std::move(profile);
    // A model built from the former section no longer counts: propagate and createSynthetic return
    // at once while this flag is false.
    m_fwi->m_valid = false;
    // Refilling the combo below changes its index, to -1 when it is cleared, and each change calls
    // handleComboWaveSize. Without this guard r would be 0 there and the grid a division by zero.
    m_loading = true;
    m_valid = false;
    checkModelOptions();
    if (m_profile && m_profile->Valid) {
        // Read before clear() loses it, so the chosen divisor survives a change of section. The
        // first time, index 3 picks Size / 4.
        const int index = m_spacing->count() > 0 ? m_spacing->currentIndex() : 3;
        m_valid = true;
        m_validLabel->setTextBlue("Yes");
        m_sectionNodesX->setTextBlue(QString::number(m_profile->NumColumnsUsed));
        m_sectionNodesZ->setTextBlue(QString::number(m_profile->NodeCountZ));
        m_sectionSpacing->setTextBlue(g6(m_profile->Size));
        m_minimumVelocity->setTextBlue(g6(m_profile->velocity_minimum()));
        m_maximumVelocity->setTextBlue(g6(m_profile->velocity_maximum()));
        m_spacing->clear();
        // Entry i - 1 stands for Size / i, which is why other methods take currentIndex() + 1 as
        // the divisor and never parse the text. A Size of 50 offers 50, 25, 16.666667 and so on.
        for (int i = 1; i <= 49; ++i)
            m_spacing->addItem(formatF("%f", m_profile->Size / i));
        m_spacing->setCurrentIndex(index);
        checkModelOptions();
    }
    m_loading = false;
}

void AANS_Waveform_Widget::checkModelOptions()
{
    for (QWidget* w : {static_cast<QWidget*>(m_spacing), static_cast<QWidget*>(m_buffer),
                       static_cast<QWidget*>(m_ricker)})
        w->setEnabled(m_valid);
    if (!m_valid) {
        m_validLabel->setTextRed("Not valid");
        for (ColorLabel* label : {m_sectionNodesZ, m_sectionNodesX, m_sectionSpacing, m_minimumVelocity,
                                  m_maximumVelocity, m_modelNodesZ, m_modelNodesX, m_maximumFrequency, m_maximumGrid,
                                  m_maximumDt})
            label->setText(" ");
        return;
    }
    const int buffer = Tools_Qt::getIntLimits(m_buffer, 40, 0, 200);
    const int r = m_spacing->currentIndex() + 1;
    // Every gap between section nodes becomes r gaps, and the buffer is added at both ends: 101
    // columns with r = 4 and a buffer of 40 give 4 * 100 + 80 + 1 = 481.
    m_modelNodesX->setTextBlue(QString::number(r * (m_profile->NumColumnsUsed - 1) + 2 * buffer + 1));
    m_modelNodesZ->setTextBlue(QString::number(r * (m_profile->NodeCountZ - 1) + 2 * buffer + 1));
    computeRelations();
}

void AANS_Waveform_Widget::computeRelations()
{
    for (ColorLabel* label : {m_maximumFrequency, m_maximumGrid, m_maximumDt})
        label->setText(" ");
    if (!m_valid || !m_profile)
        return;
    const double f = Tools_Qt::getDoubleLimits(m_ricker, 10, 0.1, 200);
    const double vMin = m_profile->velocity_minimum();
    const double vMax = m_profile->velocity_maximum();
    const double grid = m_profile->Size / (m_spacing->currentIndex() + 1);
    // A section without a velocity range gives no relation: its values would be infinite or negative.
    if (vMin > 0) {
        // The two tests below are one inequality solved for either unknown, so the labels change
        // colour together. With vMin 5000, a grid of 12.5 and a frequency of 15 the limits are
        // 63.5 and 52.9, both green.
        const double fMax = vMin / (6.3 * grid);
        const double gridMax = vMin / (6.3 * f);
        if (f > fMax)
            m_maximumFrequency->setTextRed(g6(fMax));
        else
            m_maximumFrequency->setTextGreen(g6(fMax));
        if (grid > gridMax)
            m_maximumGrid->setTextRed(g6(gridMax));
        else
            m_maximumGrid->setTextGreen(g6(gridMax));
    } else {
        m_maximumFrequency->setTextBlack("n/a");
        m_maximumGrid->setTextBlack("n/a");
    }
    if (vMax > 0) {
        // Red while the step typed below would make the modeller's field grow without bound.
        const double stable = stableTimeStep(grid, vMax);
        if (Tools_Qt::getDoubleLimits(m_timeStep, 1, 0.1, 10) > stable)
            m_maximumDt->setTextRed(g6(stable));
        else
            m_maximumDt->setTextGreen(g6(stable));
    } else {
        m_maximumDt->setTextBlack("n/a");
    }
}

// Visits every node on each call. Without a "Velocity" array it gives 0, which refuseUnstable
// takes as no known bound.
double AANS_Waveform_Widget::fieldMaximumVelocity() const
{
    auto velocity = m_fwi->array_f2d_get("Velocity");
    double top = 0;
    for (int32_t i = 0; velocity && i < velocity->m_length1; ++i)
        for (int32_t j = 0; j < velocity->m_length2; ++j)
            top = std::max(top, static_cast<double>(velocity->m_data[i][j]));
    return top;
}

bool AANS_Waveform_Widget::refuseUnstable(double dt, double grid, double vMax)
{
    const double stable = stableTimeStep(grid, vMax);
    // A bound of 0 means that the grid or the velocity is unknown, and then nothing is refused. A
    // step equal to the bound passes.
    if (!(stable > 0) || dt <= stable)
        return false;
    QMessageBox::warning(this, "Time step too large",
                         QString("A time step of %1 ms is above the stable step of %2 ms for a grid of %3 and a "
                                 "maximum velocity of %4: the wavefield would grow without bound. Choose a step "
                                 "of at most %2 ms.")
                             .arg(g6(dt), g6(stable), g6(grid), g6(vMax)),
                         QMessageBox::Ok);
    return true;
}

void AANS_Waveform_Widget::handleComboWaveSize(int)
{
    if (!m_loading)
        checkModelOptions();
}

void AANS_Waveform_Widget::createFWI()
{
    const int buffer = Tools_Qt::getIntLimits(m_buffer, 40, 0, 200);
    const int r = m_spacing->currentIndex() + 1;
    const double f = Tools_Qt::getDoubleLimits(m_ricker, 10, 1, 100);
    const double dt = Tools_Qt::getDoubleLimits(m_timeStep, 1, 0.1, 10);
    // Comes before m_fwi is touched, so a refusal leaves the former model and its plots as they
    // were.
    if (m_valid && m_profile && refuseUnstable(dt, m_profile->Size / r, m_profile->velocity_maximum()))
        return;
    m_fwi->buildProfile_AANS(m_profile, r, buffer);
    m_fwi->m_frequency = static_cast<float>(f);
    // Milliseconds in the form, seconds in the model. It must be set ahead of the clock lines,
    // which divide by it.
    m_fwi->m_dt = static_cast<float>(dt / 1000);
    // The clock starts about 0.1 s before zero.
    m_fwi->m_currentSampleIndex = -static_cast<int>(std::trunc(0.1 / m_fwi->m_dt));
    m_fwi->m_currentTime = static_cast<float>(m_fwi->m_currentSampleIndex) * m_fwi->m_dt;
    updateModelDescription();
    reloadPlots();
}

void AANS_Waveform_Widget::propagate()
{
    if (!m_fwi->m_valid)
        return;
    const double t = Tools_Qt::getDoubleLimits(m_propagation, 50, 4, 2000);
    // The field may be faster than the section was ("Create synthetic"): the step is checked
    // against what is propagated.
    if (refuseUnstable(m_fwi->m_dt * 1000.0, m_fwi->m_size, fieldMaximumVelocity()))
        return;
    m_fwi->wave_propagate(static_cast<float>(t / 1000));
    reloadPlots();
    updateModelDescription();
}

// Reads m_fwi and not the input fields, so the labels keep telling what the model was built with
// while the user edits the form.
void AANS_Waveform_Widget::updateModelDescription()
{
    for (ColorLabel* label : {m_gridSize, m_currentTime, m_currentTimeStep, m_currentRicker})
        label->setTextGreen("");
    if (!m_fwi->m_valid)
        return;
    m_gridSize->setTextGreen(g6(m_fwi->m_size));
    m_currentTime->setTextGreen(g6(m_fwi->m_currentTime * 1000.0));
    m_currentTimeStep->setTextGreen(g6(m_fwi->m_dt * 1000.0));
    m_currentRicker->setTextGreen(g6(m_fwi->m_frequency));
}

void AANS_Waveform_Widget::createSynthetic()
{
    if (!m_fwi->m_valid)
        return;
    std::vector<double> thicknesses, velocities;
    for (int n = 0; n < LayerCount; ++n) {
        thicknesses.push_back(Tools_Qt::getDoubleLimits(m_thickness[size_t(n)], 300, 10, 3000));
        velocities.push_back(Tools_Qt::getDoubleLimits(m_velocity[size_t(n)], 3000, 10, 30000));
    }
    // Faster layers lower the stable step. That is not tested here but in propagate, against the
    // field as it then stands.
    m_fwi->synthetic(thicknesses, velocities);
    reloadPlots();
}

void AANS_Waveform_Widget::reloadPlots()
{
    // Without this, each replot would add its renderables to those of the one before.
    for (Painter_CompositeWidget* plot : {m_velocityPlot, m_wavefieldPlot, m_gatherPlot})
        plot->m_painter->clearRenderables_Base();
    m_wavefieldPlot->setAxisTitles(formatF("Waveform at time = %f", m_fwi->m_currentTime * 1000.0), "Elevation");
    m_velocityPlot->setAxisTitles("Velocity field from AANS profile", "Elevation");
    m_gatherPlot->setAxisTitles("Gather generated from waveform", "Time");
    if (!m_fwi->m_valid)
        for (Painter_CompositeWidget* plot : {m_velocityPlot, m_wavefieldPlot, m_gatherPlot})
            plot->unzoom();

    auto velocity = std::make_shared<PR_FWI_Profile>();
    // Shared, not copied: createFWI refills this same object, and m_fwi is assigned once, in the
    // constructor.
    velocity->m_profile = m_fwi;
    velocity->m_arrayName = "Velocity";
    m_velocityPlot->addRenderable_Base(velocity, 9999);
    m_velocityPlot->setScaleMethod(1);
    m_velocityPlot->unzoom();

    auto wavefield = std::make_shared<PR_FWI_Profile>();
    wavefield->m_profile = m_fwi;
    wavefield->m_arrayName = "Waveform_p_zero";
    wavefield->m_symmetric = true;
    m_wavefieldPlot->addRenderable_Base(wavefield, 9999);
    m_wavefieldPlot->setScaleMethod(1);
    m_wavefieldPlot->unzoom();

    // Zeroed ahead of the early return, so that a missing gather or one of a single trace leaves
    // 0; the real count is stored once the wiggles are added.
    m_gatherTraces = 0;
    auto gather = m_fwi->gather(10000, 100, 2);
    if (!gather || gather->traceCount() < 2) {
        m_gatherPlot->unzoom();
        return;
    }
    Errors::printLine("AANS_Waveform_Widget::reloadPlots() gather ok ");
    auto wiggles = PR_Wiggles::instance();
    wiggles->setEnsemble(gather);
    wiggles->m_axisMode = 1;
    wiggles->m_axisTable = "Trace";
    wiggles->m_axisColumn = "Offset";
    wiggles->m_individualScaling = true;
    wiggles->m_colorWiggleTransition = 5000;
    wiggles->m_minTraceSpacing = 3;
    m_gatherPlot->addRenderable_Base(wiggles, 0);
    m_gatherPlot->setScaleMethod(2);
    m_gatherPlot->unzoom();
    m_gatherTraces = gather->traceCount();
}

} // namespace Velmora
