#include "SWI/swi_forward_computation.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Complex_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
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

// Unscaled cosh and sinh of k·r·h, whose r is real (imaginary part ±0) or imaginary (real part
// +0). The C library's complex functions compute these cases from the real cosh and sinh, or from
// sin and cos, with factors of exactly 1 and 0; taking those directly gives the same values bit
// for bit (the forward tests compare them) without the complex functions' case analysis. Any
// other argument goes to the complex functions.
void hyperbolicPlain(const cd& x, cd& ch, cd& sh)
{
    const double re = x.real();
    const double im = x.imag();
    if (im == 0 && !std::signbit(re) && re <= 709) {
        const double c = std::cosh(re);
        const double s = std::sinh(re);
        ch = cd(c, s * im);
        sh = cd(s, c * im);
        return;
    }
    if (re == 0 && !std::signbit(re) && std::fabs(im) > DBL_MIN && std::fabs(im) <= DBL_MAX) {
        const double sn = std::sin(im);
        const double cs = std::cos(im);
        ch = cd(cs, 0.0 * sn);
        sh = cd(0.0 * cs, sn);
        return;
    }
    ch = std::cosh(x);
    sh = std::sinh(x);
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

// a / b as the decomposition divides (a · conj(b) / |b|²), so that the band decomposition gives
// the dense one's values.
cd divide(const cd& a, const cd& b, double bb)
{
    return cd((a.real() * b.real() + a.imag() * b.imag()) / bb, (a.imag() * b.real() - a.real() * b.imag()) / bb);
}

// The six distinct entries of a layer matrix.
struct LayerEntries {
    cd A, B, E, F, G, H;
};

LayerEntries layerEntries(const swi_forward_computation::Terms& t, double h, double k, bool scaled)
{
    const cd& r = t.r;
    const cd& s = t.s;
    cd Cr, Sr, Cs, Ss;
    if (scaled) {
        hyperbolic(k * r * h, true, Cr, Sr);
        hyperbolic(k * s * h, true, Cs, Ss);
    } else {
        hyperbolicPlain(k * r * h, Cr, Sr);
        hyperbolicPlain(k * s * h, Cs, Ss);
    }
    // Scaled: every product of one r- and one s-function carries the factor e^(ar + as); the
    // lone terms (1, Cs - Cr, …) are divided by it too, so that P·(…) is unchanged.
    const double ar = scaled ? k * h * r.real() : 0.0;
    const double as = scaled ? k * h * s.real() : 0.0;
    const double one = scaled ? std::exp(-(ar + as)) : 1.0;
    const double onlyS = scaled ? std::exp(-ar) : 1.0; // a lone s-function lacks e^(ar)
    const double onlyR = scaled ? std::exp(-as) : 1.0; // a lone r-function lacks e^(as)
    const cd P = t.rhoC2 * k / (2.0 * (one - Cr * Cs) + t.rsSum * Sr * Ss);
    LayerEntries e;
    e.A = P * (Cr * Ss / s - r * Sr * Cs);
    e.B = P * (Cr * Cs - t.rs * Sr * Ss - one) - t.onePlusS2 * k * t.mu;
    e.E = P * (r * Sr * onlyR - Ss * onlyS / s);
    e.F = P * (Cs * onlyS - Cr * onlyR);
    e.G = P * (Sr * Cs / r - s * Cr * Ss);
    e.H = P * (s * Ss * onlyS - Sr * onlyR / r);
    return e;
}

void halfspaceEntries(const swi_forward_computation::Terms& t, double k, cd& k00, cd& off, cd& k11)
{
    const double u = k * t.rho * t.b * t.b;
    off = u * t.oneMinusS2 / t.D - 2.0 * u;
    k00 = u * t.r * t.oneMinusS2 / t.D;
    k11 = u * t.s * t.oneMinusS2 / t.D;
}

// Above this size the dense decomposition works in blocks, whose order of operations the band
// form does not follow.
constexpr int BandSizeLimit = 16;

bool sameBits(const cd& a, const cd& b)
{
    uint64_t x[2], y[2];
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return x[0] == y[0] && x[1] == y[1];
}

// The rows of column j (and columns of row j) that the global matrix may hold: its own and the
// neighbouring 2 × 2 blocks.
int bandFirst(int j)
{
    return std::max(0, 2 * (j / 2) - 2);
}
int bandLast(int j, int size)
{
    return std::min(size - 1, 2 * (j / 2) + 3);
}
} // namespace

swi_forward_computation::Terms swi_forward_computation::termsOf(double a, double b, double rho, double c)
{
    Terms t;
    t.r = rootOf(c, a);
    t.s = rootOf(c, b);
    t.mu = rho * b * b;
    t.rs = t.r * t.s;
    t.rsSum = t.rs + 1.0 / t.rs;
    t.onePlusS2 = 1.0 + t.s * t.s;
    t.oneMinusS2 = 1.0 - t.s * t.s;
    t.D = 1.0 - t.r * t.s;
    t.rhoC2 = rho * c * c;
    t.rho = rho;
    t.b = b;
    return t;
}

void swi_forward_computation::layerMatrix(Matrix4& K, double h, double a, double b, double rho, double c, double k,
                                          bool scaled)
{
    const LayerEntries e = layerEntries(termsOf(a, b, rho, c), h, k, scaled);
    K << e.A, e.B, e.E, e.F,     //
        e.B, e.G, -e.F, e.H,     //
        e.E, -e.F, e.A, -e.B,    //
        e.F, e.H, -e.B, e.G;
}

void swi_forward_computation::halfspaceMatrix(Matrix2& K, double a, double b, double rho, double c, double k)
{
    cd k00, off, k11;
    halfspaceEntries(termsOf(a, b, rho, c), k, k00, off, k11);
    K << k00, off, off, k11;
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

double swi_forward_computation::movedVelocity(double c, const double* vp, const double* vs, int n)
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
    return c;
}

void swi_forward_computation::fillTerms(double velocity, const double* vp, const double* vs, const double* density,
                                        int n)
{
    const double c = movedVelocity(velocity, vp, vs, n);
    for (int i = 0; i <= n; ++i)
        m_terms.push_back(termsOf(vp[i], vs[i], density[i], c));
}

void swi_forward_computation::assemble(Workspace& w, const Terms* terms, double k, const double* thickness, int n,
                                       bool scaled)
{
    const int size = 2 * n + 2;
    w.band.assign(static_cast<size_t>(size * BandWidth), cd(0.0, 0.0));
    cd* band = w.band.data();
    const auto at = [band](int i, int j) -> cd& { return band[i * BandWidth + j - i + 3]; };
    for (int l = 0; l < n; ++l) {
        const LayerEntries e = layerEntries(terms[l], thickness[l], k, scaled);
        const cd K[4][4] = {{e.A, e.B, e.E, e.F}, {e.B, e.G, -e.F, e.H}, {e.E, -e.F, e.A, -e.B}, {e.F, e.H, -e.B, e.G}};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                at(2 * l + i, 2 * l + j) += K[i][j];
    }
    cd k00, off, k11;
    halfspaceEntries(terms[n], k, k00, off, k11);
    at(2 * n, 2 * n) += k00;
    at(2 * n, 2 * n + 1) += off;
    at(2 * n + 1, 2 * n) += off;
    at(2 * n + 1, 2 * n + 1) += k11;
}

// The dense decomposition of the assembled matrix: above the unblocked size, and wherever the band
// form meets values that are not finite or pivots too small for its division.
std::complex<double> swi_forward_computation::denseDeterminant(Workspace& w, const Terms* terms, double k,
                                                               const double* thickness, int n, bool scaled)
{
    assemble(w, terms, k, thickness, n, scaled);
    const int size = 2 * n + 2;
    if (w.global.rows() != size)
        w.global.resize(size, size);
    w.global.setZero();
    for (int j = 0; j < size; ++j)
        for (int i = bandFirst(j); i <= bandLast(j, size); ++i)
            w.global(i, j) = w.band[static_cast<size_t>(i * BandWidth + j - i + 3)];

    // Divide by the mean magnitude of the non-negligible entries: the phase, and so the sign of
    // the real part, stays.
    double sum = 0;
    int count = 0;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            const double m = std::abs(w.global(i, j));
            if (m > 1e-30) {
                sum += m;
                ++count;
            }
        }
    if (count > 0)
        w.global /= sum / count;
    w.lu.compute(w.global);
    return w.lu.determinant();
}

// The determinant as the dense partial-pivoting decomposition gives it (the same pivots, the same
// operations on every entry that is not zero), with the work restricted to the band.
std::complex<double> swi_forward_computation::bandDeterminant(Workspace& w, const Terms* terms, double k,
                                                              const double* thickness, int n, bool scaled)
{
    assemble(w, terms, k, thickness, n, scaled);
    const int size = 2 * n + 2;
    cd* band = w.band.data();
    const auto at = [band](int i, int j) -> cd& { return band[i * BandWidth + j - i + 3]; };

    double sum = 0;
    int count = 0;
    // The matrix is symmetric: an entry above the diagonal that equals its mirror, or its
    // negative, has the mirror's magnitude, which was taken a column earlier; and a mirror below
    // the diagonal equal to the last bit divides to the same value.
    if (size > BandSizeLimit)
        return denseDeterminant(w, terms, k, thickness, n, scaled);
    double magnitude[BandSizeLimit * BandWidth];
    bool mirrored[BandSizeLimit * BandWidth] = {};
    for (int j = 0; j < size; ++j)
        for (int i = bandFirst(j); i <= bandLast(j, size); ++i) {
            const cd z = at(i, j);
            if (!finite(z))
                return denseDeterminant(w, terms, k, thickness, n, scaled);
            double m = 0;
            const cd* mirror = i < j ? &at(j, i) : nullptr;
            if (mirror && sameBits(*mirror, z)) {
                mirrored[j * BandWidth + i - j + 3] = true;
                m = magnitude[j * BandWidth + i - j + 3];
            } else if (mirror && mirror->real() == -z.real() && mirror->imag() == -z.imag()) {
                m = magnitude[j * BandWidth + i - j + 3];
            } else {
                m = std::abs(z);
            }
            magnitude[i * BandWidth + j - i + 3] = m;
            if (m > 1e-30) {
                sum += m;
                ++count;
            }
        }
    if (!std::isfinite(sum))
        return denseDeterminant(w, terms, k, thickness, n, scaled);
    if (count > 0) {
        const cd mean(sum / count, 0.0);
        const double mm = mean.real() * mean.real() + mean.imag() * mean.imag();
        // The entries outside the neighbouring blocks stay +0 whether divided or not.
        for (int i = 0; i < size; ++i)
            for (int j = bandFirst(i); j <= bandLast(i, size); ++j)
                at(i, j) = j < i && mirrored[i * BandWidth + j - i + 3] ? at(j, i) : divide(at(i, j), mean, mm);
    }

    std::vector<int>& extent = w.extent;
    extent.resize(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i)
        extent[static_cast<size_t>(i)] = bandLast(i, size);
    int swaps = 0;
    for (int c = 0; c < size; ++c) {
        const int last = bandLast(c, size);
        // The pivot is the first entry of largest magnitude; squared magnitudes decide unless two
        // lie too close for them to order as the magnitudes do, or they are so small or large
        // that squaring loses them.
        int p = c;
        double best = std::norm(at(c, c));
        for (int i = c + 1; i <= last; ++i) {
            const double q = std::norm(at(i, c));
            if (q > best) {
                best = q;
                p = i;
            }
        }
        bool close = !(best > 1e-280 && best < 1e280);
        for (int i = c; i <= last && !close; ++i)
            close = i != p && std::norm(at(i, c)) >= best * (1 - 1e-10);
        // Not close: best is a normal number, so the largest magnitude is not zero.
        double biggest = 1;
        if (close) {
            // With best a normal number, a squared magnitude more than the closeness below it
            // belongs to a magnitude below the largest, so only the close ones are compared.
            const bool ordered = best > 1e-280 && best < 1e280;
            p = -1;
            for (int i = c; i <= last; ++i) {
                if (ordered && std::norm(at(i, c)) < best * (1 - 1e-10))
                    continue;
                const double a = std::abs(at(i, c));
                if (p < 0 || a > biggest) {
                    biggest = a;
                    p = i;
                }
            }
        }
        const auto pc = static_cast<size_t>(c);
        if (biggest != 0) {
            if (p != c) {
                const auto pp = static_cast<size_t>(p);
                const int end = std::max(extent[pc], extent[pp]);
                for (int j = c; j <= end; ++j)
                    std::swap(at(c, j), at(p, j));
                std::swap(extent[pc], extent[pp]);
                ++swaps;
            }
            const cd pivot = at(c, c);
            const double pivotNorm = pivot.real() * pivot.real() + pivot.imag() * pivot.imag();
            // Below the smallest normal number the division would lose the pivot's direction.
            if (!(pivotNorm >= DBL_MIN))
                return denseDeterminant(w, terms, k, thickness, n, scaled);
            for (int i = c + 1; i <= last; ++i)
                at(i, c) = divide(at(i, c), pivot, pivotNorm);
        }
        const int end = extent[pc];
        for (int i = c + 1; i <= last; ++i) {
            const cd l = at(i, c);
            // The product as the dense update forms it, without the recovery of infinities that
            // std::complex adds (a value that is not finite hands the matrix to the dense form).
            for (int j = c + 1; j <= end; ++j) {
                const cd u = at(c, j);
                cd& a = at(i, j);
                a = cd(a.real() - (u.real() * l.real() - u.imag() * l.imag()),
                       a.imag() - (u.real() * l.imag() + u.imag() * l.real()));
            }
            auto& e = extent[static_cast<size_t>(i)];
            e = std::max(e, end);
        }
    }
    // The dense form also multiplies the zeros outside the band, which turns an infinite factor
    // into NaN: where any value went infinite or NaN, it decides.
    // That is: some part of the band is not finite (x · 0 is NaN for such an x and ±0 otherwise).
    // The four partial sums keep the test off one long chain of additions.
    const double* parts = reinterpret_cast<const double*>(band);
    double probe[4] = {0, 0, 0, 0};
    static_assert(2 * BandWidth % 4 == 0, "whole groups of four");
    for (int i = 0; i < 2 * size * BandWidth; i += 4)
        for (int q = 0; q < 4; ++q)
            probe[q] += parts[i + q] * 0.0;
    if (std::isnan(probe[0] + probe[1] + probe[2] + probe[3]))
        return denseDeterminant(w, terms, k, thickness, n, scaled);
    cd product = at(0, 0);
    for (int i = 1; i < size; ++i)
        product = product * at(i, i);
    return cd(swaps % 2 ? -1.0 : 1.0, 0.0) * product;
}

std::complex<double> swi_forward_computation::determinant(Workspace& w, const Terms* terms, double k,
                                                          const double* thickness, int n, bool scaled)
{
    if (2 * n + 2 <= BandSizeLimit)
        return bandDeterminant(w, terms, k, thickness, n, scaled);
    return denseDeterminant(w, terms, k, thickness, n, scaled);
}

std::complex<double> swi_forward_computation::evaluate(Workspace& w, const Terms* terms, double k,
                                                       const double* thickness, int n)
{
    const cd d = determinant(w, terms, k, thickness, n, false);
    if (finite(d))
        return d;
    return determinant(w, terms, k, thickness, n, true);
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
    m_terms.clear();
    fillTerms(velocity, vp->m_data, vs->m_data, density->m_data, n);
    return evaluate(m_work, m_terms.data(), wavenumber, n > 0 ? thickness->m_data : nullptr, n);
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
    // The terms of a scan velocity serve every wavelength.
    const double* h = n > 0 ? thickness->m_data : nullptr;
    const auto perVelocity = static_cast<size_t>(n + 1);
    m_terms.clear();
    m_terms.reserve(perVelocity * static_cast<size_t>(V));
    for (int32_t j = 0; j < V; ++j)
        fillTerms(scan[j], vp->m_data, vs->m_data, density->m_data, n);
    const Terms* terms = m_terms.data();

    // Each wavelength's scan depends on nothing but its own determinants, so wavelengths go to
    // the threads in any order and the results stay those of one thread. The first "s < 0" and
    // "s > 1" of each wavelength are kept, so that the reports come afterwards in the order one
    // thread gives.
    std::vector<int32_t> firstLow(static_cast<size_t>(std::max(W, 0)), -1);
    std::vector<int32_t> firstHigh(static_cast<size_t>(std::max(W, 0)), -1);
    const auto scanWavelength = [&](Workspace& w, int32_t i) {
        std::vector<int32_t>& bracket = w.bracket;
        std::vector<int32_t>& below = w.below;
        std::vector<double>& real = w.real;
        bracket.resize(static_cast<size_t>(std::max(M, 0)));
        below.resize(static_cast<size_t>(std::max(M, 0)));
        real.resize(static_cast<size_t>(V));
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
            const cd d = evaluate(w, terms + perVelocity * static_cast<size_t>(j), k, h, n);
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
            if (s < 0 && firstLow[static_cast<size_t>(i)] < 0)
                firstLow[static_cast<size_t>(i)] = m;
            if (s > 1 && firstHigh[static_cast<size_t>(i)] < 0)
                firstHigh[static_cast<size_t>(i)] = m;
            curveVelocity->m_data[i][m] = scan[j0] + (scan[j] - scan[j0]) * s;
        }
    };
    // The detail lines follow the wavelengths' order: one thread writes them.
    const int32_t threads = m_option2 ? 1 : std::clamp(m_threads, 1, std::max(W, 1));
    std::atomic<int32_t> next{0};
    std::exception_ptr failure; // a helper's, handed to the caller as one thread would throw it
    std::mutex failureMutex;
    const auto work = [&](Workspace& w) {
        for (int32_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < W;)
            scanWavelength(w, i);
    };
    const auto help = [&](Workspace& w) {
        try {
            work(w);
        } catch (...) {
            next.store(W, std::memory_order_relaxed);
            const std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    {
        std::vector<Workspace> spaces(static_cast<size_t>(threads - 1));
        std::vector<std::thread> helpers;
        helpers.reserve(spaces.size());
        for (Workspace& w : spaces) {
            try {
                helpers.emplace_back(help, std::ref(w));
            } catch (const std::system_error&) {
                break; // fewer helpers: the calling thread takes what they leave
            }
        }
        help(m_work);
        for (std::thread& t : helpers)
            t.join();
    }
    if (failure)
        std::rethrow_exception(failure);

    bool reportedLow = false;
    bool reportedHigh = false;
    for (int32_t i = 0; i < W; ++i) {
        const int32_t low = firstLow[static_cast<size_t>(i)];
        const int32_t high = firstHigh[static_cast<size_t>(i)];
        // Within a wavelength the report of the lower mode comes first; in one mode "s < 0" does.
        const bool lowFirst = high < 0 || (low >= 0 && low <= high);
        for (int pass = 0; pass < 2; ++pass) {
            if ((pass == 0) == lowFirst) {
                if (low >= 0 && !reportedLow) {
                    Errors::ok(false, "s < 0", __LINE__, Source);
                    reportedLow = true;
                }
            } else if (high >= 0 && !reportedHigh) {
                Errors::ok(false, "s > 1", __LINE__, Source);
                reportedHigh = true;
            }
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
