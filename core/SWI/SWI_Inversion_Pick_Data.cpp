#include "SWI/SWI_Inversion_Pick_Data.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Numerics/Matrix.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Velmora {

void SWI_Inversion_Pick_Data::prep(double step, double extension, double edgeWeight)
{
    Prepared = false;
    SampleStep = step;
    // D only sets how far the edge weights reach, in hertz: the caller's edge range, so that the
    // band's ends weigh the same whatever the step (at least three samples).
    const double D = std::max(3 * step, extension);
    if (Frequencies.size() < 2 || !(step > 0))
        return;
    const double f0 = Frequencies.front();
    const double f1 = Frequencies.back();
    // The curve is known only between its picks: extrapolating it past them (a parabola through
    // the end picks) gives velocities the picks never said, and the misfit would chase them the
    // more the larger the step. So the samples cover the picked band and no more, both ends
    // included whatever the step.
    FirstFrequency = f0;
    const double span = (f1 - f0) / step;
    // A band that would need more samples than an int32 holds is not resampled.
    if (!(span >= 0) || span > 100000000)
        return;
    const auto c = static_cast<int32_t>(std::floor(span + 1e-9));
    SampleCount = c + 1;
    LastFrequency = FirstFrequency + c * step;
    SampleWeight = Array_Double_1D::instance(static_cast<uint64_t>(SampleCount));
    SampleVelocity = Array_Double_1D::instance(static_cast<uint64_t>(SampleCount));
    for (int32_t i = 0; i < SampleCount; ++i) {
        const double f = FirstFrequency + i * step;
        double v = 0;
        double w = 0;
        compute_velocity_from_picks(f, v, w);
        SampleVelocity->m_data[i] = v;
        SampleWeight->m_data[i] = 1 + edgeWeight * (std::exp(-std::fabs(f - f0) / D) + std::exp(-std::fabs(f - f1) / D));
    }
    LastPick = f1;
    Prepared = true;
}

int32_t SWI_Inversion_Pick_Data::compute_velocity_from_picks(double x, double& velocity, double& weight)
{
    velocity = 1000.0;
    weight = 1.0;
    const size_t n = std::min(Frequencies.size(), Velocities.size());
    if (n == 0)
        return 0;
    if (n == 1) {
        velocity = Velocities[0];
        return 1;
    }
    if (n == 2) {
        velocity = Velocities[0]
                   + (Velocities[1] - Velocities[0]) * (x - Frequencies[0]) / (Frequencies[1] - Frequencies[0]);
        return 1;
    }
    size_t nearest = 0;
    for (size_t i = 1; i < n; ++i)
        if (std::fabs(Frequencies[i] - x) < std::fabs(Frequencies[nearest] - x))
            nearest = i;
    const size_t first = nearest >= 2 ? nearest - 2 : 0;
    const size_t last = std::min(nearest + 2, n - 1);
    // Repeated frequencies (reported when the curve was built) can leave fewer than three
    // distinct ones, on which no parabola is defined: the line through the window's ends then
    // serves, and a window at a single frequency gives its mean velocity.
    std::vector<double> distinct(Frequencies.begin() + static_cast<std::ptrdiff_t>(first),
                                 Frequencies.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() < 3) {
        if (Frequencies[last] != Frequencies[first]) {
            velocity = Velocities[first]
                       + (Velocities[last] - Velocities[first]) * (x - Frequencies[first])
                             / (Frequencies[last] - Frequencies[first]);
        } else {
            double sum = 0;
            for (size_t i = first; i <= last; ++i)
                sum += Velocities[i];
            velocity = sum / static_cast<double>(last - first + 1);
        }
        return 1;
    }
    Matrix fit(3, 3);
    for (size_t i = first; i <= last; ++i)
        fit.parabola_add(Frequencies[i], Velocities[i]);
    const auto abc = fit.parabola_solution();
    velocity = abc->get(0, 0) * x * x + abc->get(1, 0) * x + abc->get(2, 0);
    return 1;
}

void SWI_Inversion_Pick_Data::lookup(double frequency)
{
    Matched = false;
    if (!Prepared || !(SampleStep > 0))
        return;
    // Inside the picked band, its ends included (a rounding hair allowed); nothing outside it.
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(LastPick));
    if (!(frequency >= FirstFrequency - tolerance && frequency <= LastPick + tolerance))
        return;
    const double k = std::trunc(std::max(0.0, frequency - FirstFrequency) / SampleStep);
    const auto i = static_cast<int32_t>(std::min<double>(k, SampleCount - 1));
    Matched = true;
    MatchedVelocity = SampleVelocity->m_data[i];
    MatchedWeight = SampleWeight->m_data[i];
}

} // namespace Velmora
