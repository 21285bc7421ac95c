#include "SWI/swi_forward_computation.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Complex_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Errors.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace Velmora {

namespace {
constexpr const char* Source = "SWI/swi_forward_computation";
using cd = std::complex<double>;

// sqrt(1 - c²/v²) on the branch the layer formulas need: the argument's imaginary part is -0.0,
// so a negative argument gives a root on the negative imaginary axis.
cd rootOf(double c, double v)
{
    return std::sqrt(cd(1.0 - c * c / (v * v), -0.0));
}

// cosh and sinh, or both divided by e^(Re x) when scaled.
void hyperbolic(const cd& x, bool scaled, cd& ch, cd& sh)
{
    if (!scaled) {
        ch = std::cosh(x);
        sh = std::sinh(x);
        return;
    }
    const cd up = std::exp(cd(0.0, x.imag()));
    const cd down = std::exp(cd(-2.0 * x.real(), -x.imag()));
    ch = (up + down) * 0.5;
    sh = (up - down) * 0.5;
}

bool finite(const cd& z)
{
    return std::isfinite(z.real()) && std::isfinite(z.imag());
}

// Velocity scan points and their determinants' real parts: NaN marks a point skipped.
int signOf(double d)
{
    return d >= 0 || std::isnan(d) ? 1 : -1;
}
} // namespace

void swi_forward_computation::layerMatrix(Matrix4& K, double h, double a, double b, double rho, double c, double k,
                                          bool scaled)
{
    const cd r = rootOf(c, a);
    const cd s = rootOf(c, b);
    const double mu = rho * b * b;
    cd Cr, Sr, Cs, Ss;
    hyperbolic(k * r * h, scaled, Cr, Sr);
    hyperbolic(k * s * h, scaled, Cs, Ss);
    // Scaled: every product of one r- and one s-function carries the factor e^(ar + as); the
    // lone terms (1, Cs - Cr, …) are divided by it too, so that P·(…) is unchanged.
    const double ar = scaled ? k * h * r.real() : 0.0;
    const double as = scaled ? k * h * s.real() : 0.0;
    const double one = scaled ? std::exp(-(ar + as)) : 1.0;
    const double onlyS = scaled ? std::exp(-ar) : 1.0; // a lone s-function lacks e^(ar)
    const double onlyR = scaled ? std::exp(-as) : 1.0; // a lone r-function lacks e^(as)
    const cd rs = r * s;
    const cd P = rho * c * c * k / (2.0 * (one - Cr * Cs) + (rs + 1.0 / rs) * Sr * Ss);
    const cd A = P * (Cr * Ss / s - r * Sr * Cs);
    const cd B = P * (Cr * Cs - rs * Sr * Ss - one) - (1.0 + s * s) * k * mu;
    const cd E = P * (r * Sr * onlyR - Ss * onlyS / s);
    const cd F = P * (Cs * onlyS - Cr * onlyR);
    const cd G = P * (Sr * Cs / r - s * Cr * Ss);
    const cd H = P * (s * Ss * onlyS - Sr * onlyR / r);
    K << A, B, E, F,   //
        B, G, -F, H,   //
        E, -F, A, -B,  //
        F, H, -B, G;
}

void swi_forward_computation::halfspaceMatrix(Matrix2& K, double a, double b, double rho, double c, double k)
{
    const cd r = rootOf(c, a);
    const cd s = rootOf(c, b);
    const double u = k * rho * b * b;
    const cd oneMinusS2 = 1.0 - s * s;
    const cd D = 1.0 - r * s;
    const cd off = u * oneMinusS2 / D - 2.0 * u;
    K << u * r * oneMinusS2 / D, off, off, u * s * oneMinusS2 / D;
}

void swi_forward_computation::compute_stiffness_matrix_layer(const std::shared_ptr<Array_Complex_2D>& K,
                                                             double thickness, double vp, double vs, double density,
                                                             double velocity, double wavenumber)
{
    if (!K || K->m_length1 < 4 || K->m_length2 < 4)
        return;
    Matrix4 m;
    layerMatrix(m, thickness, vp, vs, density, velocity, wavenumber, false);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            K->m_data[i][j] = m(i, j);
}

void swi_forward_computation::compute_stiffness_matrix_halfspace(const std::shared_ptr<Array_Complex_2D>& K,
                                                                 double vp, double vs, double density, double velocity,
                                                                 double wavenumber)
{
    if (!K || K->m_length1 < 2 || K->m_length2 < 2)
        return;
    Matrix2 m;
    halfspaceMatrix(m, vp, vs, density, velocity, wavenumber);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            K->m_data[i][j] = m(i, j);
}

std::complex<double> swi_forward_computation::determinant(double c, double k, const double* thickness,
                                                          const double* vp, const double* vs, const double* density,
                                                          int n, bool scaled)
{
    // Keep off the layers' own velocities, where r or s vanishes; the half-space is not tested.
    for (bool moved = true; moved;) {
        moved = false;
        for (int i = 0; i < n; ++i) {
            if (std::fabs(c - vp[i]) < 1e-4 || std::fabs(c - vs[i]) < 1e-4) {
                c *= 0.9999;
                moved = true;
                break;
            }
        }
    }
    const int size = 2 * n + 2;
    if (m_global.rows() != size)
        m_global.resize(size, size);
    m_global.setZero();
    Matrix4 layer;
    for (int i = 0; i < n; ++i) {
        layerMatrix(layer, thickness[i], vp[i], vs[i], density[i], c, k, scaled);
        m_global.block<4, 4>(2 * i, 2 * i) += layer;
    }
    Matrix2 half;
    halfspaceMatrix(half, vp[n], vs[n], density[n], c, k);
    m_global.block<2, 2>(2 * n, 2 * n) += half;

    // Divide by the mean magnitude of the non-negligible entries: the phase, and so the sign of
    // the real part, stays.
    double sum = 0;
    int count = 0;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            const double m = std::abs(m_global(i, j));
            if (m > 1e-30) {
                sum += m;
                ++count;
            }
        }
    if (count > 0)
        m_global /= sum / count;
    m_lu.compute(m_global);
    return m_lu.determinant();
}

bool swi_forward_computation::modelFits(const std::shared_ptr<Array_Double_1D>& thickness,
                                        const std::shared_ptr<Array_Double_1D>& vp,
                                        const std::shared_ptr<Array_Double_1D>& vs,
                                        const std::shared_ptr<Array_Double_1D>& density, int n)
{
    if (n < 0 || !vp || !vs || !density || (n > 0 && !thickness))
        return false;
    const auto layers = static_cast<uint64_t>(n);
    return (n == 0 || thickness->m_length >= layers) && vp->m_length > layers && vs->m_length > layers
           && density->m_length > layers;
}

std::complex<double> swi_forward_computation::stiffness_matrix_determinant(
    double velocity, double wavenumber, const std::shared_ptr<Array_Double_1D>& thickness,
    const std::shared_ptr<Array_Double_1D>& vp, const std::shared_ptr<Array_Double_1D>& vs,
    const std::shared_ptr<Array_Double_1D>& density, int n)
{
    if (!modelFits(thickness, vp, vs, density, n)) {
        Errors::handle("bad model", __LINE__, Source);
        return {0.0, 0.0};
    }
    const double* h = n > 0 ? thickness->m_data : nullptr;
    const cd d = determinant(velocity, wavenumber, h, vp->m_data, vs->m_data, density->m_data, n, false);
    if (finite(d))
        return d;
    return determinant(velocity, wavenumber, h, vp->m_data, vs->m_data, density->m_data, n, true);
}

void swi_forward_computation::compute_dispersion_curves(
    int modes, const std::shared_ptr<Array_I32_1D>& rootCount, const std::shared_ptr<Array_Bool_2D>& curveFound,
    const std::shared_ptr<Array_Double_2D>& curveVelocity, const std::shared_ptr<Array_Double_2D>& curveWavelength,
    const std::shared_ptr<Array_Double_1D>& velocityScan, const std::shared_ptr<Array_Double_1D>& wavelengths,
    const std::shared_ptr<Array_Double_1D>& thickness, const std::shared_ptr<Array_Double_1D>& vp,
    const std::shared_ptr<Array_Double_1D>& vs, const std::shared_ptr<Array_Double_1D>& density, int n)
{
    if (!rootCount || !curveFound || !curveVelocity || !curveWavelength || !velocityScan || !wavelengths
        || !modelFits(thickness, vp, vs, density, n) || modes < 0) {
        Errors::handle("bad arguments", __LINE__, Source);
        return;
    }
    const auto W = static_cast<int32_t>(std::min<uint64_t>(
        {wavelengths->m_length, rootCount->m_length, static_cast<uint64_t>(curveVelocity->m_length1),
         static_cast<uint64_t>(curveWavelength->m_length1), static_cast<uint64_t>(curveFound->m_length1)}));
    const int32_t M = std::min({modes, curveVelocity->m_length2, curveWavelength->m_length2, curveFound->m_length2});
    const auto V = static_cast<int32_t>(velocityScan->m_length);
    if (V < 1)
        return;
    curveFound->clear(false);
    m_details.clear();
    const double* scan = velocityScan->m_data;
    std::vector<int32_t> bracket(static_cast<size_t>(std::max(M, 0)));
    std::vector<int32_t> below(static_cast<size_t>(std::max(M, 0)));
    std::vector<double> real(static_cast<size_t>(V));
    bool reportedLow = false;
    bool reportedHigh = false;
    for (int32_t i = 0; i < W; ++i) {
        const double k = TwoPi / wavelengths->m_data[i];
        rootCount->m_data[i] = 0;
        for (int32_t m = 0; m < M; ++m) {
            curveVelocity->m_data[i][m] = scan[V - 1];
            curveWavelength->m_data[i][m] = wavelengths->m_data[i];
        }
        int32_t found = 0;
        // A point whose determinant stays not finite is skipped: brackets join finite neighbours.
        int32_t previous = -1;
        for (int32_t j = 0; j < V && found < M; ++j) {
            const cd d = stiffness_matrix_determinant(scan[j], k, thickness, vp, vs, density, n);
            real[static_cast<size_t>(j)] = d.real();
            if (m_option2) {
                char line[200];
                std::snprintf(line, sizeof line, "idxk = %d  idxv = %d  mode = %d   det = (%f, %f) vel = %f  freq = %f", i,
                              j, found, d.real(), d.imag(), scan[j], scan[j] * k);
                m_details.emplace_back(line);
            }
            if (!finite(d))
                continue;
            if (previous >= 0 && signOf(real[static_cast<size_t>(previous)]) != signOf(d.real())) {
                bracket[static_cast<size_t>(found)] = j;
                below[static_cast<size_t>(found)] = previous;
                curveFound->m_data[i][found] = true;
                curveVelocity->m_data[i][found] = scan[j];
                ++found;
            }
            previous = j;
        }
        rootCount->m_data[i] = found;
        for (int32_t m = 0; m < found; ++m) {
            const auto j = static_cast<size_t>(bracket[static_cast<size_t>(m)]);
            const auto j0 = static_cast<size_t>(below[static_cast<size_t>(m)]);
            const double d0 = real[j0];
            const double d1 = real[j];
            const double s = d0 / (d0 - d1);
            if (s < 0 && !reportedLow) {
                Errors::ok(false, "s < 0", __LINE__, Source);
                reportedLow = true;
            }
            if (s > 1 && !reportedHigh) {
                Errors::ok(false, "s > 1", __LINE__, Source);
                reportedHigh = true;
            }
            curveVelocity->m_data[i][m] = scan[j0] + (scan[j] - scan[j0]) * s;
        }
    }
}

void swi_forward_computation::compute_dispersion_curves(
    const std::shared_ptr<Array_Bool_1D>& curveFound, const std::shared_ptr<Array_Double_1D>& curveVelocity,
    const std::shared_ptr<Array_Double_1D>& curveWavelength, const std::shared_ptr<Array_Double_1D>& velocityScan,
    const std::shared_ptr<Array_Double_1D>& wavelengths, const std::shared_ptr<Array_Double_1D>& thickness,
    const std::shared_ptr<Array_Double_1D>& vp, const std::shared_ptr<Array_Double_1D>& vs,
    const std::shared_ptr<Array_Double_1D>& density, int n)
{
    if (!curveFound || !curveVelocity || !curveWavelength || !velocityScan || !wavelengths
        || !modelFits(thickness, vp, vs, density, n)) {
        Errors::handle("bad arguments", __LINE__, Source);
        return;
    }
    const auto W = static_cast<int32_t>(std::min<uint64_t>(
        {wavelengths->m_length, curveFound->m_length, curveVelocity->m_length, curveWavelength->m_length}));
    const auto V = static_cast<int32_t>(velocityScan->m_length);
    if (V < 2)
        return;
    const double* scan = velocityScan->m_data;
    const double step = std::fabs(scan[1] - scan[0]) / 10.0;
    curveFound->clear(false);
    for (int32_t i = 0; i < W; ++i) {
        const double k = TwoPi / wavelengths->m_data[i];
        curveVelocity->m_data[i] = scan[V - 1];
        curveWavelength->m_data[i] = wavelengths->m_data[i];
        int previous = 0;
        for (int32_t j = 0; j < V; ++j) {
            const cd d = stiffness_matrix_determinant(scan[j], k, thickness, vp, vs, density, n);
            if (!finite(d))
                continue;
            const int sign = signOf(d.real());
            if (previous != 0 && sign != previous) {
                // Step down from the bracket's upper end until the sign turns; ten steps reach
                // the lower end, so twenty bound the walk whatever the scan's spacing.
                double v = scan[j];
                for (int t = 1; t <= 20; ++t) {
                    v = scan[j] - t * step;
                    const cd e = stiffness_matrix_determinant(v, k, thickness, vp, vs, density, n);
                    if (finite(e) && signOf(e.real()) != sign)
                        break;
                }
                curveVelocity->m_data[i] = v;
                curveFound->m_data[i] = true;
                break;
            }
            previous = sign;
        }
    }
}

} // namespace Velmora
