// The forward computation's fast paths (terms per scan velocity, the band decomposition, direct
// hyperbolic functions, the threads of the modes scan) give bit for bit what the plain dense
// computation gives: the plain form is kept here as the reference, and determinants, layer
// matrices and the layer window's dispersion curves are compared exactly.

#include "SWI/swi_forward_computation.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"

#include "SwiFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using cd = std::complex<double>;
using Model = std::shared_ptr<SWI_Inversion_Results_Shot>;

// The plain computation: complex cosh and sinh, one layer matrix after the other added into a
// dense matrix, Eigen's partial-pivoting decomposition.
namespace reference {

// The negative zero picks the branch of the square root. With c above v the real part is negative,
// and an imaginary part of -0.0 puts the root on the negative imaginary axis; +0.0 would give its
// conjugate. For c = 2v the argument is -3 and the result about -1.732i. Below v the root is real
// and positive, so the real part is never negative, which the scaled hyperbolic functions rely on.
cd rootOf(double c, double v)
{
    return std::sqrt(cd(1.0 - c * c / (v * v), -0.0));
}

// The scaled form returns cosh and sinh multiplied by exp(-Re x), so nothing grows with the
// layer's depth. For x = 800 the plain cosh overflows a double (the limit is near 710), while the
// scaled value is 0.5. The caller has to give the terms it combines with them the same factor.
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

// Both forms describe the same matrix: P's denominator and the brackets it multiplies carry the
// same factor exp(-(ar + as)), which cancels. Rounding still differs between the two, so a result
// from one must not be compared bit for bit with a result from the other. The velocity c must not
// equal a or b, since the terms divide by r, s and their product.
void layerMatrix(swi_forward_computation::Matrix4& K, double h, double a, double b, double rho, double c, double k,
                 bool scaled)
{
    const cd r = rootOf(c, a);
    const cd s = rootOf(c, b);
    const double mu = rho * b * b;
    cd Cr, Sr, Cs, Ss;
    hyperbolic(k * r * h, scaled, Cr, Sr);
    hyperbolic(k * s * h, scaled, Cs, Ss);
    // These are the exponents already taken out of the hyperbolic functions. A product such as Cr
    // * Cs has lost both, so the constant one shrinks by both; a term with a single function of r
    // has lost only ar and is multiplied by onlyR = exp(-as) to make up the rest, and the reverse
    // for s. Above a layer velocity the root is imaginary, its exponent is zero and nothing is
    // scaled.
    const double ar = scaled ? k * h * r.real() : 0.0;
    const double as = scaled ? k * h * s.real() : 0.0;
    const double one = scaled ? std::exp(-(ar + as)) : 1.0;
    const double onlyS = scaled ? std::exp(-ar) : 1.0;
    const double onlyR = scaled ? std::exp(-as) : 1.0;
    const cd rs = r * s;
    // The order of operations is part of the reference. An algebraically equal rearrangement here
    // can round differently in the last bit and fail the exact comparisons.
    const cd P = rho * c * c * k / (2.0 * (one - Cr * Cs) + (rs + 1.0 / rs) * Sr * Ss);
    const cd A = P * (Cr * Ss / s - r * Sr * Cs);
    const cd B = P * (Cr * Cs - rs * Sr * Ss - one) - (1.0 + s * s) * k * mu;
    const cd E = P * (r * Sr * onlyR - Ss * onlyS / s);
    const cd F = P * (Cs * onlyS - Cr * onlyR);
    const cd G = P * (Sr * Cs / r - s * Cr * Ss);
    const cd H = P * (s * Ss * onlyS - Sr * onlyR / r);
    // The matrix is symmetric. The lower right block repeats A and G from the upper left one, with
    // B's sign reversed.
    K << A, B, E, F, //
        B, G, -F, H, //
        E, -F, A, -B, //
        F, H, -B, G;
}

// There are no hyperbolic functions here, so no scaled form is needed, and nothing divides by r or
// s. At c = b, s is zero, D is 1, off becomes u - 2u = -u and the last entry is 0, all finite.
void halfspaceMatrix(swi_forward_computation::Matrix2& K, double a, double b, double rho, double c, double k)
{
    const cd r = rootOf(c, a);
    const cd s = rootOf(c, b);
    const double u = k * rho * b * b;
    const cd oneMinusS2 = 1.0 - s * s;
    const cd D = 1.0 - r * s;
    const cd off = u * oneMinusS2 / D - 2.0 * u;
    K << u * r * oneMinusS2 / D, off, off, u * s * oneMinusS2 / D;
}

// Assembles the whole system for one velocity and wavenumber and returns its determinant, divided
// through by a positive power of the mean entry. Such a factor leaves the signs, and so the roots,
// where they were.
cd determinant(double c, double k, const Model& m, bool scaled)
{
    const int n = m->N;
    const double* vp = m->Vp->m_data;
    const double* vs = m->Vs->m_data;
    // After a move the search starts again from the first layer, because the lowered velocity may
    // have come close to another layer's. A velocity of 200 on a layer's Vs becomes 199.98. The
    // half-space, at index n, is left out on purpose: its matrix has no division by r or s.
    for (bool moved = true; moved;) {
        moved = false;
        for (int i = 0; i < n; ++i)
            if (std::fabs(c - vp[i]) < 1e-4 || std::fabs(c - vs[i]) < 1e-4) {
                c *= 0.9999;
                moved = true;
                break;
            }
    }
    // There are n + 1 interfaces with two unknowns each. With n = 2 the matrix is 6 by 6: the
    // first layer fills rows 0 to 3, the second rows 2 to 5, and the half-space adds to rows 4 and
    // 5. Neighbours overlap in a 2 by 2 block, hence the additions.
    const int size = 2 * n + 2;
    Eigen::MatrixXcd g = Eigen::MatrixXcd::Zero(size, size);
    swi_forward_computation::Matrix4 layer;
    for (int i = 0; i < n; ++i) {
        layerMatrix(layer, m->H->m_data[i], vp[i], vs[i], m->Rho->m_data[i], c, k, scaled);
        g.block<4, 4>(2 * i, 2 * i) += layer;
    }
    swi_forward_computation::Matrix2 half;
    halfspaceMatrix(half, vp[n], vs[n], m->Rho->m_data[n], c, k);
    g.block<2, 2>(2 * n, 2 * n) += half;
    double sum = 0;
    int count = 0;
    // Column by column, and the sum depends on that order in its last bits. Entries outside the
    // band are zero and are not counted, so the mean does not shrink as layers are added.
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            const double a = std::abs(g(i, j));
            if (a > 1e-30) {
                sum += a;
                ++count;
            }
        }
    if (count > 0)
        g /= sum / count;
    return Eigen::PartialPivLU<Eigen::MatrixXcd>(g).determinant();
}

// The scaled form is a fallback for when either part of the plain determinant is infinite or NaN.
// Using it everywhere would change the last bits of ordinary results.
cd determinant(double c, double k, const Model& m)
{
    const cd d = determinant(c, k, m, false);
    if (std::isfinite(d.real()) && std::isfinite(d.imag()))
        return d;
    return determinant(c, k, m, true);
}

// One entry per wavelength; the inner vectors have one per requested mode, found or not.
struct Curves {
    std::vector<int32_t> roots;
    std::vector<std::vector<bool>> found;
    std::vector<std::vector<double>> velocity;
};

// Walks up the scan velocities for each wavelength, brackets sign changes of the determinant's
// real part and interpolates linearly inside each bracket. Modes without a bracket keep found =
// false and the last scan velocity.
Curves scan(const Model& m, const std::vector<double>& wavelengths, const std::vector<double>& scan, int modes)
{
    const auto V = static_cast<int32_t>(scan.size());
    Curves out;
    for (double wavelength : wavelengths) {
        const double k = swi_forward_computation::TwoPi / wavelength;
        std::vector<double> real(scan.size());
        std::vector<bool> found(static_cast<size_t>(modes), false);
        std::vector<double> velocity(static_cast<size_t>(modes), scan.back());
        std::vector<std::pair<int32_t, int32_t>> brackets;
        int32_t previous = -1;
        for (int32_t j = 0; j < V && static_cast<int>(brackets.size()) < modes; ++j) {
            const cd d = determinant(scan[size_t(j)], k, m);
            real[size_t(j)] = d.real();
            // A sample that is not finite is skipped without touching previous, so a bracket can
            // span the gap: if sample 5 fails, samples 4 and 6 are compared and interpolated
            // between.
            if (!std::isfinite(d.real()) || !std::isfinite(d.imag()))
                continue;
            // Zero counts as positive. A step from -2 to 0 is therefore a bracket, and the
            // interpolation gives the fraction -2 / (-2 - 0) = 1, the upper velocity itself.
            const auto sign = [](double x) { return x >= 0 || std::isnan(x) ? 1 : -1; };
            if (previous >= 0 && sign(real[size_t(previous)]) != sign(d.real())) {
                found[brackets.size()] = true;
                brackets.emplace_back(previous, j);
            }
            previous = j;
        }
        for (size_t b = 0; b < brackets.size(); ++b) {
            const auto [j0, j] = brackets[b];
            // One value is negative and the other is not, so d0 - d1 cannot be zero. With d0 = 3
            // and d1 = -1 the root lies at 0.75 of the interval.
            const double d0 = real[size_t(j0)], d1 = real[size_t(j)];
            velocity[b] = scan[size_t(j0)] + (scan[size_t(j)] - scan[size_t(j0)]) * (d0 / (d0 - d1));
        }
        out.roots.push_back(static_cast<int32_t>(brackets.size()));
        out.found.push_back(found);
        out.velocity.push_back(velocity);
    }
    return out;
}

} // namespace reference

// Stricter than ==: 0.0 and -0.0 differ here, and two NaNs with the same bits are equal.
bool sameBits(const cd& a, const cd& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string text(const cd& z)
{
    char s[80];
    // Hexadecimal floating point shows the exact value, so a difference in the last bit is visible
    // in the failure message.
    std::snprintf(s, sizeof s, "(%a, %a)", z.real(), z.imag());
    return s;
}

// Models the window and the inversion meet: velocity increasing with depth, a slow layer under a
// fast one, layers deep enough that the plain hyperbolic functions overflow; up to eight layers,
// where the dense decomposition works in blocks.
std::vector<Model> models()
{
    std::vector<Model> out;
    // The systems have 2n + 2 rows, from 2 for the half-space alone to 16 and 18 for seven and
    // eight layers.
    for (int n : {0, 1, 2, 3, 6, 7, 8}) {
        out.push_back(swiModel(n, [](int i) { return 5.0 + 7 * i; }, [](int i) { return 150.0 + 90 * i; }, 1.9, 1900));
        out.push_back(swiModel(
            n, [](int i) { return 12.0 + 3 * (i % 3); }, [](int i) { return i % 2 ? 180.0 : 420.0 + 60 * i; }, 2.4,
            2100));
    }
    // The wavenumbers tried below reach about 6.7, so k times h comes to some 6000 for the 900 m
    // layer, far beyond the 710 or so at which cosh overflows.
    out.push_back(swiModel(2, [](int i) { return i ? 900.0 : 400.0; }, [](int i) { return 300.0 + 200 * i; }, 1.8,
                           2000));
    return out;
}

// The layer window's six layers in feet (400 ft/s a layer from 1200, 50 ft each, over 4000 ft/s;
// Poisson's ratio 0.3, 2 g/cm³) in metres, and its wavelengths and scan velocities.
struct WindowCase {
    Model model;
    std::vector<double> wavelengths, scan;
};

WindowCase windowCase(int n)
{
    constexpr double Foot = 0.30480370641307;
    // Vp over Vs for a Poisson's ratio of 0.3: the square root of 1.4 / 0.4, about 1.87.
    const double ratio = std::sqrt(2 * (1 - 0.3) / (1 - 2 * 0.3));
    WindowCase c;
    c.model = swiModel(
        n, [](int) { return 50 * Foot; }, [n](int i) { return Foot * (i < n ? 1200 + 400 * i : 4000); }, ratio, 2000);
    double vsMin = 1e20, vsMax = 10;
    // Index n is the half-space, so it takes part in both extremes.
    for (int i = 0; i <= n; ++i) {
        vsMin = std::min(vsMin, c.model->Vs->m_data[i]);
        vsMax = std::max(vsMax, c.model->Vs->m_data[i]);
    }
    // The divisor runs evenly from 2 to 16, so the wavelengths fall from 0.4 to 0.05 of the lowest
    // Vs: about 146 m to 18 m for 365.8 m/s.
    for (int i = 0; i < 100; ++i)
        c.wavelengths.push_back(0.8 * vsMin / (2 + i * (16.0 - 2) / 99));
    for (int j = 0; j < 200; ++j)
        c.scan.push_back(0.7 * vsMin + j * (1.4 * vsMax - 0.7 * vsMin) / 199);
    return c;
}

std::shared_ptr<Array_Double_1D> values(const std::vector<double>& v)
{
    auto a = Array_Double_1D::instance(v.size());
    std::copy(v.begin(), v.end(), a->m_data);
    return a;
}

} // namespace

TEST(SwiForwardExact, LayerMatricesAndDeterminantsAreThoseOfThePlainComputation)
{
    swi_forward_computation::Matrix4 fast4, plain4;
    swi_forward_computation::Matrix2 fast2, plain2;
    // With Vp 500 and Vs 250, the velocities lie below both, between them and above both, so real
    // and imaginary roots are covered. At k = 40 the product k times h is 1200 and the plain form
    // overflows; those entries have to match in their bits too.
    for (bool scaled : {false, true})
        for (double c : {60.0, 199.9, 380.0, 700.0, 2500.0})
            for (double k : {0.002, 0.3, 4.0, 40.0}) {
                swi_forward_computation::layerMatrix(fast4, 30, 500, 250, 1900, c, k, scaled);
                reference::layerMatrix(plain4, 30, 500, 250, 1900, c, k, scaled);
                for (int i = 0; i < 16; ++i)
                    ASSERT_TRUE(sameBits(fast4(i), plain4(i))) << c << " " << k << " " << scaled << " " << i;
                swi_forward_computation::halfspaceMatrix(fast2, 500, 250, 1900, c, k);
                reference::halfspaceMatrix(plain2, 500, 250, 1900, c, k);
                for (int i = 0; i < 4; ++i)
                    ASSERT_TRUE(sameBits(fast2(i), plain2(i))) << c << " " << k << " " << i;
            }

    // One solver serves all the models, whose sizes go up and down, so a result that depended on
    // an earlier call would show up as a difference.
    swi_forward_computation solver;
    int compared = 0;
    for (const Model& m : models()) {
        std::vector<double> velocities;
        for (int a = 0; a < 30; ++a)
            velocities.push_back(40 + a * 61.7);
        // On a layer's own velocities the velocity is moved first.
        for (int i = 0; i <= m->N; ++i) {
            velocities.push_back(m->Vs->m_data[i]);
            velocities.push_back(m->Vp->m_data[i]);
        }
        for (double c : velocities)
            for (int b = 0; b < 16; ++b) {
                // From 0.001 to about 6.7, which takes the deep layers from the plain form into
                // the scaled one.
                const double k = 0.001 * std::pow(1.8, b);
                const cd fast = solver.stiffness_matrix_determinant(c, k, m->H, m->Vp, m->Vs, m->Rho, m->N);
                const cd plain = reference::determinant(c, k, m);
                ASSERT_TRUE(sameBits(fast, plain))
                    << "n " << m->N << " c " << c << " k " << k << ": " << text(fast) << " " << text(plain);
                ++compared;
            }
    }
    // Guards against a comparison that quietly covers little. The 15 models give 592 velocities in
    // all, times 16 wavenumbers: 9472 comparisons.
    EXPECT_GT(compared, 5000);
}

TEST(SwiForwardExact, LayerWindowCurvesAreThoseOfThePlainScanOnAnyNumberOfThreads)
{
    constexpr int Modes = 5;
    for (int n : {1, 3, 6}) {
        const WindowCase c = windowCase(n);
        // Computed once per model and compared with both thread counts, so the two runs must also
        // agree with each other.
        const auto plain = reference::scan(c.model, c.wavelengths, c.scan, Modes);
        for (int threads : {1, 4}) {
            const int W = static_cast<int>(c.wavelengths.size());
            auto roots = Array_I32_1D::instance(uint64_t(W));
            auto found = Array_Bool_2D::instance(W, Modes);
            auto velocity = Array_Double_2D::instance(W, Modes);
            auto wavelength = Array_Double_2D::instance(W, Modes);
            swi_forward_computation solver;
            solver.m_threads = threads;
            solver.compute_dispersion_curves(Modes, roots, found, velocity, wavelength, values(c.scan),
                                             values(c.wavelengths), c.model->H, c.model->Vp, c.model->Vs,
                                             c.model->Rho, n);
            int roots5 = 0;
            for (int i = 0; i < W; ++i) {
                ASSERT_EQ(roots->m_data[i], plain.roots[size_t(i)]) << n << " " << threads << " " << i;
                // Counts the wavelengths at which all the requested modes were found.
                roots5 += roots->m_data[i] == Modes;
                for (int m = 0; m < Modes; ++m) {
                    EXPECT_EQ(found->get(i, m), plain.found[size_t(i)][size_t(m)]);
                    // Exactly, not nearly: the same bits.
                    EXPECT_EQ(std::memcmp(&velocity->m_data[i][m], &plain.velocity[size_t(i)][size_t(m)],
                                          sizeof(double)),
                              0)
                        << n << " " << threads << " " << i << " " << m << ": " << velocity->m_data[i][m] << " "
                        << plain.velocity[size_t(i)][size_t(m)];
                    // The wavelength is filled in for modes that were not found as well.
                    EXPECT_EQ(wavelength->m_data[i][m], c.wavelengths[size_t(i)]);
                }
            }
            // The fixture finds higher modes, so the comparison covers them.
            if (n == 6) {
                EXPECT_GT(roots5, 0);
            }
        }
    }
}
