// Rayleigh-wave forward modelling: the half-space alone, a two-layer model against known
// velocities and an independent propagator-matrix solver in numpy and scipy, deep layers whose
// hyperbolic functions overflow, the scan's rules and the wrapper's points.

#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/swi_forward_computation.h"
#include "SWI/swi_forward_computation_wrapper.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Complex_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// At least one element is allocated, so the empty thickness list of a half-space alone still gives
// an array to pass.
std::shared_ptr<Array_Double_1D> values(const std::vector<double>& v)
{
    auto a = Array_Double_1D::instance(std::max<size_t>(v.size(), 1));
    for (size_t i = 0; i < v.size(); ++i)
        a->m_data[i] = v[i];
    return a;
}

// h has n entries; vp, vs and rho have n + 1, the last being the half-space.
struct Model {
    std::shared_ptr<Array_Double_1D> h, vp, vs, rho;
    int n;
};

// One layer over a half-space, so n is 1. Vp is the square root of 3 times Vs in both, a Poisson's
// ratio of 0.25, for which the Rayleigh velocity is 0.9194 times Vs. That is where the limits of
// 183.88 and 367.76 m/s in the tests come from.
Model twoLayers(double thickness)
{
    return {values({thickness}), values({std::sqrt(3.0) * 200, std::sqrt(3.0) * 400}), values({200, 400}),
            values({1800, 2000}), 1};
}

struct Curves {
    std::shared_ptr<Array_I32_1D> roots;
    std::shared_ptr<Array_Bool_2D> found;
    std::shared_ptr<Array_Double_2D> velocity, wavelength;
};

// Allocates the result arrays, one row per wavelength and one column per mode, and runs the solver
// given or, when it is null, one of its own.
Curves run(const Model& m, const std::vector<double>& wavelengths, const std::vector<double>& scan, int modes = 5,
           swi_forward_computation* solver = nullptr)
{
    const auto W = static_cast<int32_t>(wavelengths.size());
    Curves c{Array_I32_1D::instance(static_cast<uint64_t>(W)), Array_Bool_2D::instance(W, modes),
             Array_Double_2D::instance(W, modes), Array_Double_2D::instance(W, modes)};
    swi_forward_computation own;
    (solver ? *solver : own)
        .compute_dispersion_curves(modes, c.roots, c.found, c.velocity, c.wavelength, values(scan), values(wavelengths),
                                   m.h, m.vp, m.vs, m.rho, m.n);
    return c;
}

// From 75 to 585 m/s in steps of about 2.56. The upper end equals the 1.3 times 450 that the
// wrapper test expects of its own scan.
std::vector<double> wrapperScan()
{
    std::vector<double> scan(200);
    for (int j = 0; j < 200; ++j)
        scan[static_cast<size_t>(j)] = 75 + j * 510.0 / 199;
    return scan;
}

} // namespace

TEST(SwiForward, HalfSpaceAloneGivesTheRayleighVelocity)
{
    std::vector<double> scan(200);
    for (int j = 0; j < 200; ++j)
        scan[static_cast<size_t>(j)] = 0.5 + j * 0.8 / 199;
    // With Vs = 1 the velocities read directly as fractions of Vs.
    Model m{values({}), values({std::sqrt(3.0)}), values({1}), values({1}), 0};
    const auto c = run(m, {0.5, 3, 40}, scan);
    // A uniform half-space has no length of its own to compare with the wavelength, so the same
    // velocity is expected at 0.5, 3 and 40. A second mode does not exist; its slot holds the end
    // of the scan, 1.3, together with the grid wavelength.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.roots->m_data[i], 1) << i;
        EXPECT_TRUE(c.found->m_data[i][0]);
        EXPECT_NEAR(c.velocity->m_data[i][0], 0.91939, 2e-5) << i;
        EXPECT_FALSE(c.found->m_data[i][1]);
        EXPECT_EQ(c.velocity->m_data[i][1], scan.back());
        EXPECT_EQ(c.wavelength->m_data[i][1], std::vector<double>({0.5, 3, 40})[static_cast<size_t>(i)]);
    }
}

TEST(SwiForward, TwoLayersFundamentalMode)
{
    const std::vector<double> wavelengths = {2, 20, 40, 100, 400, 5000};
    // At 2 m the wave stays within the 10 m layer and travels at 0.9194 times 200. At 5000 m the
    // layer hardly counts and the velocity nears 0.9194 times 400. The values between show the
    // passage from one to the other.
    const std::vector<double> expected = {183.88, 207.16, 278.81, 332.73, 358.84, 367.05};
    const auto c = run(twoLayers(10), wavelengths, wrapperScan());
    for (size_t i = 0; i < wavelengths.size(); ++i) {
        ASSERT_TRUE(c.found->m_data[i][0]) << wavelengths[i];
        const double tolerance = wavelengths[i] == 5000 ? 0.005 : 0.001;
        EXPECT_NEAR(c.velocity->m_data[i][0], expected[i], expected[i] * tolerance) << wavelengths[i];
        // Longer waves reach further into the faster half-space, so the fundamental velocity has
        // to rise with the wavelength.
        if (i > 0) {
            EXPECT_GT(c.velocity->m_data[i][0], c.velocity->m_data[i - 1][0]);
        }
    }
    // The half-space limit is 367.76; the tabulated 367.05 lies about 0.2 % under it, inside the
    // 0.5 % allowed.
    EXPECT_NEAR(c.velocity->m_data[5][0], 0.9194 * 400, 0.9194 * 400 * 0.005);
}

// An independent solver: the Thomson-Haskell propagator of the P-SV stress-displacement vector
// through the layer (E(h)·E(0)^-1 from its four plane-wave solutions), the 4 × 4 condition against
// the half-space's two decaying solutions turned real by one constant phase, roots bracketed on
// a scan and refined with brentq.
TEST(SwiForward, AgreesWithAPropagatorMatrixSolver)
{
    const std::vector<double> wavelengths = {2, 20, 40, 100, 400, 5000};
    // After -c the arguments start at sys.argv[1]: seven model values, then the wavelengths. The
    // script takes the first sign change, which is the fundamental mode, and ends its scan at
    // 0.999 of the half-space's Vs, because above that velocity the second of the two solutions no
    // longer decays with depth.
    std::vector<std::string> argv = {"/usr/bin/python3", "-c",
             "import sys, numpy as np\n"
             "from scipy.optimize import brentq\n"
             "h1, a1, b1, r1, a2, b2, r2 = [float(v) for v in sys.argv[1:8]]\n"
             "wls = [float(v) for v in sys.argv[8:]]\n"
             "def sols(k, c, a, b, rho):\n"
             "    w = k * c\n"
             "    mu = rho * b * b\n"
             "    lam = rho * a * a - 2 * mu\n"
             "    r = np.sqrt(complex(1 - c * c / (a * a)))\n"
             "    s = np.sqrt(complex(1 - c * c / (b * b)))\n"
             "    cols = []\n"
             "    for nu in (-k * r, k * r):\n"
             "        cols.append((1j * k, nu, lam * (nu * nu - k * k) + 2 * mu * nu * nu, 2j * mu * k * nu))\n"
             "    for nu in (-k * s, k * s):\n"
             "        cols.append((-nu, 1j * k, 2j * mu * k * nu, -mu * (nu * nu + k * k)))\n"
             "    nus = [-k * r, k * r, -k * s, k * s]\n"
             "    return np.array(cols).T, nus\n"
             "def E(k, c, a, b, rho, z):\n"
             "    M, nus = sols(k, c, a, b, rho)\n"
             "    return M * np.exp(np.array(nus) * z)[None, :]\n"
             "def det(c, k):\n"
             "    P = E(k, c, a1, b1, r1, h1) @ np.linalg.inv(E(k, c, a1, b1, r1, 0.0))\n"
             "    Mh, nus = sols(k, c, a2, b2, r2)\n"
             "    half = Mh[:, [0, 2]]  # e^{-k r z}, e^{-k s z}: decaying\n"
             "    return np.linalg.det(np.hstack([P[:, 0:2], -half]))\n"
             "out = []\n"
             "for wl in wls:\n"
             "    k = 6.28318 / wl\n"
             "    cs = np.linspace(75, 0.999 * b2, 400)\n"
             "    d = np.array([det(c, k) for c in cs])\n"
             "    ph = np.angle(d[np.argmax(np.abs(d))])\n"
             "    f = lambda c: (det(c, k) * np.exp(-1j * ph)).real\n"
             "    re = np.array([f(c) for c in cs])\n"
             "    root = float('nan')\n"
             "    for j in range(1, len(cs)):\n"
             "        if np.sign(re[j]) != np.sign(re[j - 1]):\n"
             "            root = brentq(f, cs[j - 1], cs[j], xtol=1e-10)\n"
             "            break\n"
             "    out.append(root)\n"
             "print(' '.join('%.10g' % v for v in out))\n"
    };
    // The order must follow the script's h1, a1, b1, r1, a2, b2, r2. std::to_string keeps six
    // decimals, so 346.410162 stands for the first Vp, an error far below the 0.1 % tolerance.
    for (double v : {10.0, std::sqrt(3.0) * 200, 200.0, 1800.0, std::sqrt(3.0) * 400, 400.0, 2000.0})
        argv.push_back(std::to_string(v));
    for (double w : wavelengths)
        argv.push_back(std::to_string(w));
    int status = -1;
    const std::string out = runProgram(argv, &status);
    // Python, numpy and scipy are required: without them this fails instead of skipping the
    // comparison.
    ASSERT_EQ(status, 0) << out;
    std::istringstream in(out);
    const auto c = run(twoLayers(10), wavelengths, wrapperScan());
    for (size_t i = 0; i < wavelengths.size(); ++i) {
        // If the script printed nan or too few numbers, the read fails and peer stays 0. The
        // tolerance is then 0 as well, so the check fails.
        double peer = 0;
        in >> peer;
        EXPECT_NEAR(c.velocity->m_data[i][0], peer, peer * 0.001) << wavelengths[i];
    }
}

TEST(SwiForward, DeepLayerStaysFiniteWhereCoshOverflows)
{
    swi_forward_computation solver;
    const Model deep = twoLayers(300);
    // About 3.14, so k times the thickness is 942. At the slow end of the scan the exponent is
    // still about 920, beyond what cosh can hold in a double.
    const double k = swi_forward_computation::TwoPi / 2;
    for (double v : wrapperScan()) {
        const auto d = solver.stiffness_matrix_determinant(v, k, deep.h, deep.vp, deep.vs, deep.rho, deep.n);
        EXPECT_TRUE(std::isfinite(d.real()) && std::isfinite(d.imag())) << v;
    }
    Curves c;
    // The curves are declared outside the lambda so that they can be checked after the capture has
    // ended.
    auto captured = capture([&] { c = run(deep, {2}, wrapperScan()); });
    EXPECT_EQ(captured.reports, 0) << captured.out;
    ASSERT_TRUE(c.found->m_data[0][0]);
    // The layer is 150 wavelengths thick, so the half-space has no influence and the root is the
    // Rayleigh velocity of the layer alone.
    EXPECT_NEAR(c.velocity->m_data[0][0], 183.88, 183.88 * 0.001);

    // Where the plain formulas are finite the scaled ones are not used: the roots are those of
    // the unscaled determinant, recomputed here by the same scan.
    const Model thin = twoLayers(10);
    const auto scan = wrapperScan();
    const auto roots = run(thin, {20}, scan);
    swi_forward_computation::Matrix4 layer;
    swi_forward_computation::Matrix2 half;
    const double k20 = swi_forward_computation::TwoPi / 20;
    std::vector<double> re;
    // No shift away from layer velocities is needed here: the scan points nearest to 200 and
    // 346.41 are about 200.58 and 346.66, well outside the 1e-4 limit.
    for (double v : scan) {
        Eigen::MatrixXcd g = Eigen::MatrixXcd::Zero(4, 4);
        swi_forward_computation::layerMatrix(layer, 10, thin.vp->m_data[0], 200, 1800, v, k20, false);
        // With a single layer its matrix fills the whole 4 by 4 system, and the half-space adds to
        // the lower right quarter.
        g += layer;
        swi_forward_computation::halfspaceMatrix(half, thin.vp->m_data[1], 400, 2000, v, k20);
        g.block<2, 2>(2, 2) += half;
        // The division by the mean entry cannot be left out, although it does not move a sign
        // change. The mean varies with the velocity, so it alters the weights of the interpolation
        // and with them the last digits of the root.
        double sum = 0;
        int n = 0;
        for (int i = 0; i < 16; ++i)
            if (std::abs(g(i)) > 1e-30) {
                sum += std::abs(g(i));
                ++n;
            }
        g /= sum / n;
        re.push_back(Eigen::PartialPivLU<Eigen::MatrixXcd>(g).determinant().real());
    }
    // The first sign change is the fundamental mode. The comparison is exact, so even a switch to
    // the scaled formulas, equal but for rounding, could make it fail.
    for (size_t j = 1; j < scan.size(); ++j)
        if ((re[j] >= 0) != (re[j - 1] >= 0)) {
            const double s = re[j - 1] / (re[j - 1] - re[j]);
            EXPECT_EQ(roots.velocity->m_data[0][0], scan[j - 1] + (scan[j] - scan[j - 1]) * s);
            break;
        }
}

TEST(SwiForward, ScanRules)
{
    swi_forward_computation solver;
    const Model m = twoLayers(10);
    const double k = 0.3;
    // Within 1e-4 of a layer's Vs or Vp: evaluated at 0.9999 times the velocity.
    for (double v : {200.0, 200.00005, m.vp->m_data[0]}) {
        const auto at = solver.stiffness_matrix_determinant(v, k, m.h, m.vp, m.vs, m.rho, m.n);
        // 200 times 0.9999 is 199.98, already outside the 1e-4 limit, so this call does not move
        // the velocity again and both evaluate at the same point.
        const auto moved = solver.stiffness_matrix_determinant(v * 0.9999, k, m.h, m.vp, m.vs, m.rho, m.n);
        EXPECT_EQ(at, moved) << v;
    }
    // The half-space's velocity is evaluated as it is.
    const auto half = solver.stiffness_matrix_determinant(400, k, m.h, m.vp, m.vs, m.rho, m.n);
    // A different value shows that 400 was not moved. At that velocity s is zero, but the
    // half-space's matrix divides by 1 - r * s and not by s, so the result stays finite.
    EXPECT_NE(half, solver.stiffness_matrix_determinant(400 * 0.9999, k, m.h, m.vp, m.vs, m.rho, m.n));
    EXPECT_TRUE(std::isfinite(half.real()));

    // Above Vp the roots lie on the negative imaginary axis.
    auto K = std::make_shared<Array_Complex_2D>(2, 2);
    // Vp is 2, Vs 1, density 3, the velocity 4 and the wavenumber 0.5, so r is about -1.73i and s
    // about -3.87i. Reversing both signs leaves r * s alone but flips the diagonal entries: the
    // first is about -5.39i on the right branch and +5.39i on the wrong one.
    solver.compute_stiffness_matrix_halfspace(K, 2, 1, 3, 4, 0.5);
    const std::complex<double> r(0, -std::sqrt(16.0 / 4 - 1)), s(0, -std::sqrt(16.0 - 1));
    const double u = 0.5 * 3;
    EXPECT_NEAR(std::abs(K->get(0, 0) - u * r * (1.0 - s * s) / (1.0 - r * s)), 0, 1e-12);
    EXPECT_NEAR(std::abs(K->get(1, 1) - u * s * (1.0 - s * s) / (1.0 - r * s)), 0, 1e-12);
    auto L = std::make_shared<Array_Complex_2D>(4, 4);
    solver.compute_stiffness_matrix_layer(L, 10, 346, 200, 1800, 150, 0.3);
    // The layer matrix is symmetric, and its lower block repeats the upper one with the
    // off-diagonal sign reversed.
    EXPECT_EQ(L->get(0, 1), L->get(1, 0));
    EXPECT_EQ(L->get(2, 3), -L->get(0, 1));

    // Only the lowest roots are kept (a mode not found: see the half-space alone).
    const auto five = run(m, {2, 20}, wrapperScan(), 5);
    const auto one = run(m, {2, 20}, wrapperScan(), 1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(one.roots->m_data[i], 1);
        EXPECT_EQ(one.velocity->m_data[i][0], five.velocity->m_data[i][0]);
    }
    // At a wavelength of 2 m there is more than one root, so the run for one mode really had
    // others to leave out.
    EXPECT_GT(five.roots->m_data[0], 1);
}

TEST(SwiForward, WrapperPointsAndTheFundamentalModeForm)
{
    auto model = SWI_Inversion_Results_Shot::instance();
    model->N = 1;
    model->H = values({10});
    model->Vp = values({std::sqrt(3.0) * 200, std::sqrt(3.0) * 400});
    model->Vs = values({200, 400});
    model->Rho = values({1800, 2000});
    swi_forward_computation_wrapper w(model);
    // Nothing has been computed yet, so there are no points, although the scan length and the
    // model's arrays are already in place.
    EXPECT_TRUE(w.get_points(0).empty());
    EXPECT_EQ(w.m_velocityCount, 200);
    EXPECT_EQ(w.m_vs->m_data[1], 400);
    EXPECT_EQ(w.m_thickness->m_data[0], 10);
    w.compute(0, 50, 150, 450);
    // The first grid wavelength is infinite and stands for zero frequency. That leaves at most 99
    // usable points out of 100.
    EXPECT_TRUE(std::isinf(w.m_wavelengths->m_data[0]));
    EXPECT_EQ(w.m_velocityScan->m_data[199], 1.3 * 450);
    const auto points = w.get_points(0);
    ASSERT_GT(points.size(), 50u);
    EXPECT_LE(points.size(), 99u);
    // Points come in order of strictly rising frequency, which also rules out duplicates.
    for (size_t i = 1; i < points.size(); ++i)
        EXPECT_GT(points[i].first, points[i - 1].first);
    // Frequency is the velocity over the grid wavelength.
    EXPECT_NEAR(points.back().first, points.back().second / w.m_wavelengths->m_data[99], 1e-9);
    // Mode indexes outside the computed range give an empty list, negative ones included.
    EXPECT_TRUE(w.get_points(5).empty());
    EXPECT_TRUE(w.get_points(-1).empty());

    // The fundamental-mode form refines by tenths of the scan step below the bracket.
    const Model m = twoLayers(10);
    // This overload has no mode dimension: one entry per wavelength.
    auto found = Array_Bool_1D::instance(2);
    auto velocity = Array_Double_1D::instance(2);
    auto wavelength = Array_Double_1D::instance(2);
    swi_forward_computation solver;
    solver.compute_dispersion_curves(found, velocity, wavelength, values(wrapperScan()), values({20, 100}), m.h, m.vp,
                                     m.vs, m.rho, m.n);
    // The scan step is about 2.56 m/s, so refining by tenths has to land within about 0.26 m/s of
    // the interpolated velocities.
    const double step = 510.0 / 199;
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(found->m_data[i]);
        EXPECT_NEAR(velocity->m_data[i], std::vector<double>({207.157, 332.725})[static_cast<size_t>(i)], step / 10);
    }
}
