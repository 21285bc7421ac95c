#pragma once

// Layered models, the picks of a known model and a gather of a known dispersion curve, for the
// surface-wave tests and benchmarks.
// Header-only: the programs that include it link the data library.

#include "SWI/SWI_Inversion.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Gather/Gather.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "SWI/swi_forward_computation_wrapper.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace QuandorTest {

// n layers over a half-space: thickness h(i), shear velocity vs(i) (i = n the half-space),
// Vp = vpFactor · Vs, one density.
inline std::shared_ptr<Velmora::SWI_Inversion_Results_Shot> swiModel(int n, const std::function<double(int)>& h,
                                                                     const std::function<double(int)>& vs,
                                                                     double vpFactor, double rho)
{
    using Velmora::Array_Double_1D;
    auto m = Velmora::SWI_Inversion_Results_Shot::instance();
    m->N = n;
    m->H = Array_Double_1D::instance(static_cast<uint64_t>(n));
    m->Vp = Array_Double_1D::instance(static_cast<uint64_t>(n + 1));
    m->Vs = Array_Double_1D::instance(static_cast<uint64_t>(n + 1));
    m->Rho = Array_Double_1D::instance(static_cast<uint64_t>(n + 1));
    for (int i = 0; i <= n; ++i) {
        if (i < n)
            m->H->m_data[i] = h(i);
        m->Vs->m_data[i] = vs(i);
        m->Vp->m_data[i] = vpFactor * vs(i);
        m->Rho->m_data[i] = rho;
    }
    return m;
}

// A results file of an inversion run as the batch inversion writes it (magic, version, the
// options with "N", the count, the records), saved at path; its folder is made when missing.
inline bool swiSaveResults(const std::string& path, int n,
                           const std::vector<std::shared_ptr<Velmora::SWI_Inversion_Results_Shot>>& records)
{
    auto buffer = Velmora::Buffer::instance(10000);
    buffer->putInt32(Velmora::SWI_Inversion_Results_Collection::Magic);
    buffer->putInt32(Velmora::SWI_Inversion_Results_Collection::Version);
    auto options = Velmora::DataStore::instance();
    options->value_putInt32("N", n);
    options->serialize(buffer);
    buffer->putInt32(static_cast<int32_t>(records.size()));
    for (const auto& record : records)
        record->serialize(buffer);
    auto& fs = Velmora::QuandorFileSystem::singleton();
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        fs.path_create(path.substr(0, slash));
    return fs.buffer_save_replace(path, buffer, true);
}

// The velocity of a (frequency, velocity) curve at f, linear between its points in increasing
// frequency (extended from the first or last two points); the curve has two points or more.
inline double swiCurveAt(const std::vector<std::pair<double, double>>& curve, double f)
{
    size_t k = 1;
    while (k + 1 < curve.size() && curve[k].first < f)
        ++k;
    const auto& [f0, v0] = curve[k - 1];
    const auto& [f1, v1] = curve[k];
    return v0 + (v1 - v0) * (f - f0) / (f1 - f0);
}

// (frequency, phase velocity) of the fundamental mode of 10 m of Vs 200 over Vs 400 (Poisson's
// ratio 0.25, density 2000) at 25 frequencies from 5 to 60 Hz, interpolated between the points
// of the forward modeller.
inline std::vector<std::pair<double, double>> swiTwoLayerPicks()
{
    const double vpFactor = Velmora::SWI_Inversion::compute_vp(1.0, 0.25);
    Velmora::swi_forward_computation_wrapper forward(
        swiModel(1, [](int) { return 10.0; }, [](int i) { return 200.0 * (i + 1); }, vpFactor, 2000));
    forward.compute(2, 80, 150, 450);
    const auto points = forward.get_points(0);
    std::vector<std::pair<double, double>> picks;
    for (int i = 0; i < 25 && points.size() > 1; ++i) {
        const double f = 5 + i * 55.0 / 24;
        picks.emplace_back(f, swiCurveAt(points, f));
    }
    return picks;
}

// The same model's fundamental mode at 25 frequencies from 5 to 20 Hz.
inline std::vector<std::pair<double, double>> swiTwoLayerPicks5to20()
{
    const double vpFactor = Velmora::SWI_Inversion::compute_vp(1.0, 0.25);
    Velmora::swi_forward_computation_wrapper forward(
        swiModel(1, [](int) { return 10.0; }, [](int i) { return 200.0 * (i + 1); }, vpFactor, 2000));
    forward.compute(2, 80, 150, 450);
    const auto points = forward.get_points(0);
    std::vector<std::pair<double, double>> picks;
    for (int i = 0; i < 25 && points.size() > 1; ++i) {
        const double f = 5 + i * 15.0 / 24;
        picks.emplace_back(f, swiCurveAt(points, f));
    }
    return picks;
}

// A known dispersion curve: 500 m/s at 5 Hz falling toward 200 m/s.
inline double swiKnownVelocity(double f)
{
    return 200 + 300 * std::exp(-(f - 5) / 15);
}

// A shot gather of traces at 2, 3, … m: a sum of plane waves, one for each whole number of
// cycles k over the record whose frequency k / T lies in [3, 65] Hz, each travelling at
// swiKnownVelocity of its frequency. Summed sample by sample, so that each spectral bin of the
// record holds exactly one wave.
inline std::shared_ptr<Velmora::Gather> swiDispersiveGather(int traces, int samples, double intervalMs)
{
    Velmora::SWI_Shot_Gather g(1, true, samples, intervalMs);
    const double T = samples * intervalMs / 1000.0;
    for (int n = 0; n < traces; ++n) {
        const double x = 2.0 + n;
        auto s = Velmora::Array_Float_1D::instance(static_cast<uint64_t>(samples));
        for (int i = 0; i < samples; ++i) {
            const double t = i * intervalMs / 1000.0;
            double sum = 0;
            for (int k = 1; k < samples / 2; ++k) {
                const double f = k / T;
                if (f < 3 || f > 65)
                    continue;
                sum += std::cos(2 * M_PI * f * (t - 0.05 - x / swiKnownVelocity(f)));
            }
            s->m_data[i] = static_cast<float>(sum);
        }
        g.add_trace(0, 0, 0, x, 0, 0, x, 90, s);
    }
    return g.m_gather;
}

} // namespace QuandorTest
