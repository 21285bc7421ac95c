/*
 * Builds a synthetic angle gather from known velocities and measures how well picks on it recover
 * the actual one. synthetic() spreads the traces over angle and azimuth, fills each with a wavelet
 * and noise and writes the exact and the sampled event depth to the headers; test_residual() takes
 * picked traces and inverts the same travel-time relation. Both read the entries afresh, so the
 * perturbed velocity must stay the same between the two calls for the estimate to hold.
 */
#include "Imaging/Image_SyntheticGatherWidget.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Imaging/Image_Gather_Tools.h"
#include "Imaging/ImagingPrint.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace Velmora {

Image_SyntheticGatherWidget::Image_SyntheticGatherWidget() : BoxLayoutWidget(new QVBoxLayout(), 3, 3)
{
    m_grid = addGridLayoutWidget(0, 3, 3);
    // The check box comes first because handle_change reads it without a null test and every edit
    // below is connected to that slot.
    m_chkCreate = m_grid->addCheckBox("Create synthetic", m_row++, 1, this, SLOT(handle_check()));
    m_leActualVelocity = m_grid->addLabelLineEdit("Actual velocity", "10000", m_row++, this, SLOT(handle_change()));
    m_lePerturbedVelocity =
        m_grid->addLabelLineEdit("Perturbed velocity", "11000", m_row++, this, SLOT(handle_change()));
    m_leDepth = m_grid->addLabelLineEdit("Event depth", "10000", m_row++, this, SLOT(handle_change()));
    m_leInterval = m_grid->addLabelLineEdit("Sample interval (feet)", "40", m_row++, this, SLOT(handle_change()));
    addStretch(10);
}

void Image_SyntheticGatherWidget::handle_check()
{
    emit changed();
}

void Image_SyntheticGatherWidget::handle_change()
{
    if (m_chkCreate->isChecked())
        emit changed();
}

std::shared_ptr<Gather> Image_SyntheticGatherWidget::synthetic()
{
    std::random_device source;
    std::mt19937 generator(source());
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const double below1 = std::nextafter(1.0, 0.0);

    const double z = Tools_Qt::getDoubleLimits(m_leDepth, 10000, 100, 30000);
    const double vp = Tools_Qt::getDoubleLimits(m_lePerturbedVelocity, 10000, 100, 30000);
    const double va = Tools_Qt::getDoubleLimits(m_leActualVelocity, 10000, 100, 30000);
    const double dz = Tools_Qt::getDoubleLimits(m_leInterval, 40, 5, 100);
    // The trace reaches twice the event depth, which puts the event near the middle: depth 10000
    // at interval 40 gives 500 samples, the last at 19960.
    const int n = static_cast<int>(2 * z / dz);

    auto gather = Gather::instance();
    GatherDictionary& headers = *gather->m_dictionary;
    const int32_t slotAngle = headers.index("Trace", "Angle", DataType::Float64);
    const int32_t slotAzimuth = headers.index("Trace", "Azimuth", DataType::Float64);
    const int32_t slotExact = headers.index("Trace", "ExactDepth", DataType::Float64);
    const int32_t slotPick = headers.index("Trace", "Pick_MinTime", DataType::Float64);
    gather->setAxis(0.0f, static_cast<float>(dz));

    std::vector<float> values(static_cast<size_t>(std::max(0, n)));
    for (int i = 0; i < TraceCount; ++i) {
        auto trace = gather->appendTrace();
        const double g = i + 1e-8;
        // r grows with the square root of the index, so the traces cover a disc of radius 300
        // evenly by area. Trace 3 has r = 30, hence angle 4.5 and azimuth 412.2, wrapped to 52.2.
        const double r = std::sqrt(g) * 17.320508075688775;
        const double angle = 45 * r / 300;
        double azimuth = r * 4122 / 300;
        while (azimuth > 360)
            azimuth -= 360;
        trace->putHeader_Double(slotAngle, angle);
        trace->putHeader_Double(slotAzimuth, azimuth);
        const double theta = angle * 3.1415926 / 180;
        // Setting the misfit below to zero and solving for d gives ExactDepth. At angle 0 with z =
        // 10000, va = 10000 and vp = 11000 it is 11000.
        const double c = std::cos(theta), s = std::sin(theta), t = std::tan(theta);
        // Not finite where vp·sin θ / va reaches 1: that trace has no real image depth.
        trace->putHeader_Double(slotExact, (z * c / va) / std::sqrt(1 / (vp * vp) - s * s / (va * va)));
        double smallest = 1e20;
        int best = 0;
        for (int j = 0; j < n; ++j) {
            const double d = j * dz;
            // Two-way time at the perturbed velocity against the time of the true path to depth z
            // with the same half-offset d·tan θ; it is zero where the event images.
            const double misfit = std::abs(2 * d / (vp * c) - 2 * std::sqrt(z * z + d * d * t * t) / va);
            const double L = 2220.53000625 * misfit * misfit;
            double u = uniform(generator);
            if (u >= 1.0)
                u = below1;
            // Noise in [-1, 1) plus a wavelet that peaks at 10 for no misfit and crosses zero at L
            // = 0.5, a misfit of about 0.015.
            values[static_cast<size_t>(j)] = static_cast<float>((2 * u - 1) + 10 * (1 - 2 * L) * std::exp(-L));
            if (misfit < smallest) {
                smallest = misfit;
                best = j;
            }
        }
        // The pick is a sample depth, so it can differ from ExactDepth; on equal misfits the
        // shallower sample stays.
        trace->putHeader_Double(slotPick, n > 0 ? best * dz : 0.0);
        trace->m_samples = Array_Float_1D::instance(static_cast<uint64_t>(std::max(0, n)));
        for (int j = 0; j < n; ++j)
            trace->m_samples->m_data[j] = values[static_cast<size_t>(j)];
        trace->m_initialTime0 = 0;
        trace->m_timeShift = 0;
        trace->m_sampleInterval = static_cast<float>(dz);
    }
    return gather;
}

void Image_SyntheticGatherWidget::test_residual(std::shared_ptr<Image_Gather_Tools> tools)
{
    const double vp = Tools_Qt::getDoubleLimits(m_lePerturbedVelocity, 10000, 100, 30000);
    const double va = Tools_Qt::getDoubleLimits(m_leActualVelocity, 10000, 100, 30000);
    Tools_Qt::getDoubleLimits(m_leDepth, 10000, 100, 30000);
    Tools_Qt::getDoubleLimits(m_leInterval, 40, 5, 100);

    std::vector<double> angles, picks, weights;
    if (tools)
        for (const auto& t : tools->m_traces) {
            if (!t || !t->m_usable || t->m_rejected || !(t->m_usability > 0.0001))
                continue;
            angles.push_back(t->m_angle * 3.1415926 / 180);
            picks.push_back(t->m_pickDepth);
            weights.push_back(t->m_usability);
        }
    const size_t k = angles.size();
    double slowness = 0;
    if (k >= 2) {
        // The tiny start value of W makes S / W zero, not NaN, when no pair contributes. That
        // happens with 30 picks or fewer, as partners are at least 30 places apart in the list.
        double S = 0, W = 1e-20;
        for (size_t a = 0; a < k; ++a)
            for (size_t b = a + 30; b < k; ++b) {
                const double ca = std::cos(angles[a]), cb = std::cos(angles[b]);
                const double sa = std::sin(angles[a]), sb = std::sin(angles[b]);
                const double pa = picks[a], pb = picks[b];
                // Eliminating the event depth from the zero-misfit relation of two traces leaves t
                // = (vp / va)². With 11000 and 10000 it is 1.21, and sqrt(t) / vp is 1/10000, the
                // actual slowness.
                const double t = (ca * ca * pb * pb - cb * cb * pa * pa) /
                                 (sb * sb * ca * ca * pb * pb - sa * sa * cb * cb * pa * pa);
                // Drops velocity ratios of 0.1 or less, and the NaN of a pair that gives 0/0.
                if (t > 0.01) {
                    S += std::sqrt(t) * (1 / vp) * weights[a] * weights[b];
                    W += weights[a] * weights[b];
                }
            }
        slowness = S / W;
    }
    // With nothing collected the estimate is printed as infinite, as the analysis gives it.
    const double velocity = slowness == 0 ? std::numeric_limits<double>::infinity() : 1 / slowness;
    imaging_print("Image_SyntheticGatherWidget::test_residual ", " num_ok ", k, " v ", velocity, " vel_true ", va,
                  " vel_perturbed ", vp);
}

} // namespace Velmora
