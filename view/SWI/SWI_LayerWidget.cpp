/*
 * Changes to the sliders and model settings end in compute(), which reads the model back from the
 * value labels, converts it to metres, runs the forward solver and redraws the staircase. The
 * labels, not the sliders, hold the model: slider handlers write the label first and compute
 * afterwards, and the range handlers clamp the label into the new range. Results stay in the
 * member arrays, where m_valid says which sample and mode entries count, and modified() goes out
 * once they and the plot are complete. Listeners can then fetch curves through get_pr_fk() and
 * get_pr_fv(), which only read those arrays.
 */
#include "SWI/SWI_LayerWidget.h"

#include "SWI/swi_forward_computation.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <thread>

namespace Velmora {

namespace {
// Metres per foot as the suite converts lengths (1 / 3.2808).
constexpr double MetresPerFoot = 0.30480370641307;
} // namespace

SWI_LayerWidget::SWI_LayerWidget() : BoxLayoutWidget(new QVBoxLayout(), 3, 3)
{
    // Filling a combo box already selects an entry and can fire handle_combo(), which would index
    // sliders that do not exist yet; the flag makes it and handle_edit() return until everything
    // is built.
    m_constructing = true;
    m_chk_show_predicted = addCheckBox("Show predicted velocities on dispersion curve", 0, this, SLOT(handle_combo()));
    GridLayoutWidget* grid = addGridLayoutWidget(0, 3, 3);
    m_layerCount = grid->addLabelCombo("Number of layers", 0, this, SLOT(handle_combo()));
    m_layerCount->addItems({"1", "2", "3", "4", "5", "6"});
    m_units = grid->addLabelCombo("Measurement units", 1, this, SLOT(handle_combo()));
    m_units->addItems({"Feet (velocity in ft/sec)", "Meters (velocity in m/sec)"});
    m_units->setEnabled(false);
    m_vpMethod = grid->addLabelCombo("V_p definition method", 2, this, SLOT(handle_combo()));
    m_vpMethod->addItems({"Directly specify V_p", "Compute V_p from Poissons ratio"});
    m_vpMethod->setCurrentIndex(1);
    m_vpMethod->setEnabled(false);
    m_minFrequency = grid->addLabelLineEdit("Minimum frequency", "2", 3, this, SLOT(handle_edit()));
    m_maxFrequency = grid->addLabelLineEdit("Maximum frequency", "16", 4, this, SLOT(handle_edit()));
    m_density = grid->addLabelLineEdit("Density (g/cm^3)", "2", 5, this, SLOT(handle_edit()));
    m_poisson = grid->addLabelLineEdit("Poissons ratio", "0.3", 6, this, SLOT(handle_edit()));
    m_velocityMin = grid->addLabelLineEdit("Velocity slider minimum", "900", 7, this, SLOT(handle_vel_slider_range()));
    m_velocityMax = grid->addLabelLineEdit("Velocity slider maximum", "6000", 8, this, SLOT(handle_vel_slider_range()));
    m_thicknessMin = grid->addLabelLineEdit("Thickness slider minimum", "20", 9, this, SLOT(handle_h_slider_range()));
    m_thicknessMax = grid->addLabelLineEdit("Thickness slider maximum", "300", 10, this, SLOT(handle_h_slider_range()));

    // Adds one block of slider rows. A non-empty last renames the final row and gives it
    // lastValue, so the seventh Vs row reads "Vs half space 7" and starts at 4000. Each slider and
    // its label are pushed together, because the handlers pair them by index.
    const auto group = [&](int rows, const QString& name, const QString& last, const QString& value,
                           const QString& lastValue, std::vector<QSlider*>& sliders, std::vector<QLabel*>& labels,
                           const char* slot) {
        addSpacing(30);
        GridLayoutWidget* g = addGridLayoutWidget(0, 3, 3);
        g->gridLayout()->setColumnStretch(0, 0);
        g->gridLayout()->setColumnStretch(1, 10);
        g->gridLayout()->setColumnStretch(2, 1);
        for (int r = 0; r < rows; ++r) {
            const bool halfSpace = !last.isEmpty() && r == rows - 1;
            g->addLabel(halfSpace ? last + QString::number(r + 1) : name + QString::number(r + 1), r, 0,
                        Qt::AlignLeft | Qt::AlignVCenter);
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setTracking(true);
            g->addWidget(slider, r, 1);
            connect(slider, SIGNAL(valueChanged(int)), this, slot);
            QLabel* label = g->addLabel(halfSpace ? lastValue : value, r, 2, Qt::AlignRight | Qt::AlignVCenter);
            sliders.push_back(slider);
            labels.push_back(label);
        }
    };
    group(7, "Vs layer ", "Vs half space ", "2000", "4000", m_vsSliders, m_vsLabels, SLOT(handle_vel_slider(int)));
    group(6, "H layer ", "", "50", "", m_hSliders, m_hLabels, SLOT(handle_h_slider(int)));
    addSpacing(30);
    addPushButton("Compute, saving details in file", 0, this, SLOT(compute_details()));
    addSpacing(30);
    m_plot = new Painter_CompositeWidget(nullptr, false, false, 1000);
    m_plot->setColorVisible(false);
    addWidget(m_plot, 10);
    m_constructing = false;
    // The first computation runs on the labels' starting texts while the sliders still have Qt's
    // default range; the two range calls then bring the sliders to those values, recomputing as
    // they move.
    handle_combo();
    handle_vel_slider_range();
    handle_h_slider_range();
}

SWI_LayerWidget::~SWI_LayerWidget() = default;

// Reads a model value back from its label as a whole number; text that is no number counts as 0.
int SWI_LayerWidget::labelValue(const QLabel* label)
{
    return int(std::lround(label->text().toDouble()));
}

void SWI_LayerWidget::handle_combo()
{
    if (m_constructing)
        return;
    // Index 2 means three layers, so rows 0 to 2 are enabled. Row 6 of the Vs sliders is the
    // half-space, which every model has, so it stays on.
    const int used = m_layerCount->currentIndex();
    for (int i = 0; i < 6; ++i) {
        const bool on = i <= used;
        m_vsSliders[size_t(i)]->setEnabled(on);
        m_vsLabels[size_t(i)]->setEnabled(on);
        m_hSliders[size_t(i)]->setEnabled(on);
        m_hLabels[size_t(i)]->setEnabled(on);
    }
    m_vsSliders[6]->setEnabled(true);
    m_vsLabels[6]->setEnabled(true);
    compute();
}

void SWI_LayerWidget::handle_edit()
{
    if (!m_constructing)
        compute();
}

void SWI_LayerWidget::sliderRange(std::vector<QSlider*>& sliders, std::vector<QLabel*>& labels, QLineEdit* minEdit,
                                  QLineEdit* maxEdit, int minFallback, int minLow, int minHigh, int maxFallback,
                                  int maxLow, int maxHigh)
{
    const int lo = Tools_Qt::getIntLimits(minEdit, minFallback, minLow, minHigh);
    int hi = Tools_Qt::getIntLimits(maxEdit, maxFallback, maxLow, maxHigh);
    // The range always spans at least 100.
    if (lo + 99 >= hi) {
        hi = lo + 100;
        maxEdit->setText(QString::number(hi));
    }
    for (size_t i = 0; i < sliders.size(); ++i) {
        // The label is read before setRange(), which may move the slider and, through its handler,
        // overwrite the label. On the first run a slider at 0 given 900 to 6000 jumps to 900 and
        // its label says 900; the saved 2000 is then written back and set on the slider.
        const int value = std::clamp(labelValue(labels[i]), lo, hi);
        sliders[i]->setRange(lo, hi);
        labels[i]->setText(QString::number(value));
        sliders[i]->setValue(value);
    }
}

void SWI_LayerWidget::handle_vel_slider_range()
{
    sliderRange(m_vsSliders, m_vsLabels, m_velocityMin, m_velocityMax, 900, 100, 5000, 900, 100, 15000);
}

void SWI_LayerWidget::handle_h_slider_range()
{
    sliderRange(m_hSliders, m_hLabels, m_thicknessMin, m_thicknessMax, 10, 5, 100, 20, 10, 500);
}

void SWI_LayerWidget::handle_vel_slider(int)
{
    // The position of the sending slider is also the position of its label. A call that comes from
    // no slider finds no match and changes nothing.
    const auto it = std::find(m_vsSliders.begin(), m_vsSliders.end(), sender());
    if (it == m_vsSliders.end())
        return;
    m_vsLabels[size_t(it - m_vsSliders.begin())]->setText(QString::number((*it)->value()));
    compute();
}

void SWI_LayerWidget::handle_h_slider(int)
{
    const auto it = std::find(m_hSliders.begin(), m_hSliders.end(), sender());
    if (it == m_hSliders.end())
        return;
    m_hLabels[size_t(it - m_hSliders.begin())]->setText(QString::number((*it)->value()));
    compute();
}

void SWI_LayerWidget::compute_details()
{
    const QString file = Tools_Path::instance()->getSaveFileName(this, "Solver details", "txt");
    if (file.isEmpty()) {
        compute();
        return;
    }
    // Asks compute() for the solver's detail lines once; compute() clears the flag itself, so
    // later slider moves run without them.
    m_details = true;
    compute();
    QuandorFileSystem::singleton().ascii_save(Utf8::toStd(file), m_detailLines);
}

void SWI_LayerWidget::compute()
{
    const int n = m_layerCount->currentIndex() + 1;
    const double f = m_units->currentText() == "Meters (velocity in m/sec)" ? 1.0 : MetresPerFoot;
    double sigma = Tools_Qt::getDoubleLimits(m_poisson, 0.3, 0.0001, 0.49999);
    const double rho = Tools_Qt::getDoubleLimits(m_density, 2, 0.5, 20) * 1000;
    sigma = std::clamp(sigma, 0.0, 0.49999);
    // Ratio Vp / Vs for the given Poisson's ratio: 0.3 gives sqrt(1.4 / 0.4), about 1.87. The
    // limit of 0.49999 keeps 1 - 2 * sigma above zero.
    const double r = sigma <= 0 ? std::sqrt(2.0) : std::sqrt(2 * (1 - sigma) / (1 - 2 * sigma));

    m_h = Array_Double_1D::instance(uint64_t(n));
    m_vp = Array_Double_1D::instance(uint64_t(n + 1));
    m_vs = Array_Double_1D::instance(uint64_t(n + 1));
    m_rho = Array_Double_1D::instance(uint64_t(n + 1));
    for (int i = 0; i <= n; ++i) {
        // Entry n is the half-space and comes from label 6 whatever the layer count, so with two
        // layers the labels used are 0, 1 and 6. It has no thickness, which is why m_h is one
        // shorter.
        const double vs = f * labelValue(i < n ? m_vsLabels[size_t(i)] : m_vsLabels[6]);
        if (i < n)
            m_h->m_data[i] = f * labelValue(m_hLabels[size_t(i)]);
        m_vs->m_data[i] = vs;
        m_vp->m_data[i] = r * vs;
        m_rho->m_data[i] = rho;
    }
    double vsMin = 1e20, vsMax = 10;
    for (int i = 0; i <= n; ++i) {
        vsMin = std::min(vsMin, m_vs->m_data[i]);
        vsMax = std::max(vsMax, m_vs->m_data[i]);
    }
    const double fmin = Tools_Qt::getDoubleLimits(m_minFrequency, 4, 1, 100);
    const double fmax = Tools_Qt::getDoubleLimits(m_maxFrequency, 4, 1, 100);
    m_wavelengths = Array_Double_1D::instance(SampleCount);
    // The solver is given wavelengths, so the frequency limits are converted with 0.8 of the
    // slowest Vs as the assumed velocity. For 2000 ft/s (609.6 m/s) and 2 to 16 Hz they run from
    // about 243.8 m down to 30.5 m. The resulting frequencies differ from the limits: a mode
    // travelling at 609.6 m/s at the first sample lies at 2.5 Hz.
    for (int i = 0; i < SampleCount; ++i)
        m_wavelengths->m_data[i] = 0.8 * vsMin / (fmin + i * (fmax - fmin) / 99);
    m_scanVelocities = Array_Double_1D::instance(ScanCount);
    // Even steps from 0.7 of the slowest to 1.4 of the fastest Vs; with 2000 and 4000 ft/s that is
    // 1400 to 5600 ft/s, held in m/s. The divisor 199 is ScanCount - 1 and must change with it, as
    // 99 above must with SampleCount.
    for (int j = 0; j < ScanCount; ++j)
        m_scanVelocities->m_data[j] = 0.7 * vsMin + j * (1.4 * vsMax - 0.7 * vsMin) / 199;

    m_velocity = Array_Double_2D::instance(SampleCount, ModeCount);
    m_wavelength = Array_Double_2D::instance(SampleCount, ModeCount);
    m_frequency = Array_Double_2D::instance(SampleCount, ModeCount);
    m_valid = Array_Bool_2D::instance(SampleCount, ModeCount);
    m_valid->clear(false);
    m_modeCounts = Array_I32_1D::instance(SampleCount);
    swi_forward_computation solver;
    solver.m_option2 = m_details;
    // Every slider step recomputes: a few threads keep that within a frame or two.
    solver.m_threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    solver.compute_dispersion_curves(ModeCount, m_modeCounts, m_valid, m_velocity, m_wavelength, m_scanVelocities,
                                     m_wavelengths, m_h, m_vp, m_vs, m_rho, n);
    if (m_details)
        m_detailLines = std::move(solver.m_details);
    m_details = false;
    for (int i = 0; i < SampleCount; ++i)
        for (int m = 0; m < ModeCount; ++m)
            if (m_valid->get(i, m)) {
                // Frequency is velocity over wavelength, the same number in feet or metres. Only
                // valid entries are converted to display units, so no entry may be read without
                // checking m_valid.
                m_frequency->m_data[i][m] = m_wavelength->m_data[i][m] > 0
                                                ? m_velocity->m_data[i][m] / m_wavelength->m_data[i][m]
                                                : 0.0;
                m_velocity->m_data[i][m] /= f;
                m_wavelength->m_data[i][m] /= f;
            }
    m_computed = true;

    m_plot->m_painter->clearRenderables_Base();
    m_plot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, true), 1000);
    auto staircase = std::make_shared<PR_Points>();
    staircase->m_drawBase = true;
    staircase->m_drawOverlay = false;
    staircase->m_drawMarkers = false;
    staircase->m_drawLines = true;
    staircase->m_pen = QPen(QBrush(QColor(255, 0, 0)), 5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    staircase->m_xPad = 200;
    double d = 0;
    // The staircase uses the label values directly, already in display units. Two points per layer
    // suffice, since the line from one layer's bottom to the next layer's top is the horizontal
    // step: a first layer of 2000 with thickness 50 gives (2000, 0) and (2000, -50).
    for (int k = 0; k < n; ++k) {
        const double v = labelValue(m_vsLabels[size_t(k)]), h = labelValue(m_hLabels[size_t(k)]);
        staircase->m_points.emplace_back(v, d);
        staircase->m_points.emplace_back(v, d - h);
        d -= h;
    }
    staircase->m_points.emplace_back(labelValue(m_vsLabels[6]), d);
    staircase->m_points.emplace_back(labelValue(m_vsLabels[6]), d - 100);
    m_plot->addRenderable_Base(staircase, 1000);
    m_plot->setAxisTitles("Shear Velocity", "Depth");
    m_plot->setLinkMode(1);
    m_plot->setScaleMethod(1);
    m_plot->unzoom();
    emit modified();
}

std::shared_ptr<PR_Points> SWI_LayerWidget::curve(int mode, QColor colour, bool wavenumber)
{
    auto points = std::make_shared<PR_Points>();
    points->m_drawBase = false;
    points->m_drawOverlay = true;
    points->m_drawMarkers = false;
    points->m_drawLines = true;
    colour.setAlpha(120);
    points->m_pen = QPen(QBrush(colour), 8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    if (!m_computed || mode < 0 || mode >= ModeCount)
        return points;
    for (int i = 0; i < SampleCount; ++i) {
        if (!m_valid->get(i, mode))
            continue;
        const double freq = m_frequency->m_data[i][mode], v = m_velocity->m_data[i][mode];
        // Wavenumber is f / v in cycles per foot: 10 Hz at 2000 ft/s gives 0.005. A zero velocity
        // gives 0 instead of a division by zero.
        points->m_points.emplace_back(freq, wavenumber ? (v != 0 ? freq / v : 0.0) : v);
    }
    return points;
}

std::shared_ptr<PR_Points> SWI_LayerWidget::get_pr_fk(int mode, QColor colour)
{
    return curve(mode, colour, true);
}

std::shared_ptr<PR_Points> SWI_LayerWidget::get_pr_fv(int mode, QColor colour)
{
    return curve(mode, colour, false);
}

} // namespace Velmora
