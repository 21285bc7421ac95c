/*
 * Solves a symmetric Toeplitz system by Levinson recursion, growing the solution from one unknown
 * to n in O(n²) steps. Each pass first extends the prediction filter, then uses it to correct the
 * solution for one more equation. The work happens in member arrays, and the caller's g is written
 * once the recursion has finished.
 */
#include "Shared/Numerics/Toeplitz.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <random>

namespace Velmora {

namespace {
const char* const kSource = "Shared/toeplitz";
constexpr double kZeroDiagonal = 1e-12;
// The prediction error relative to r[0] below which the system counts as singular.
constexpr double kSingular = 1e-12;
} // namespace

Toeplitz::Toeplitz()
    : m_a(Array_Double_1D::instance(10))
    , m_r(Array_Double_1D::instance(10))
    , m_g(Array_Double_1D::instance(10))
    , m_c(Array_Double_1D::instance(10))
{
}

bool Toeplitz::levinson_real(std::shared_ptr<Array_Double_1D> r, std::shared_ptr<Array_Double_1D> c,
                             std::shared_ptr<Array_Double_1D> g, bool check, bool verbose)
{
    if (!r || !c || !g) {
        Errors::handle("invalid arrays", __LINE__, kSource);
        return false;
    }
    const uint64_t n = r->m_length;
    if (c->m_length != n || g->m_length != n || n == 0) {
        Errors::handle("invalid array lengths", __LINE__, kSource);
        return false;
    }
    if (m_a->m_length != n)
        m_a = Array_Double_1D::instance(n);
    // Because these are copies, one array may be passed as both c and g: the check below still
    // compares against the old right-hand side.
    m_r->copy_from(r);
    m_g->copy_from(g);
    m_c->copy_from(c);
    m_a->confirm_length(n);

    const double* R = m_r->m_data;
    const double* C = m_c->m_data;
    double* a = m_a->m_data;
    double* x = m_g->m_data;
    m_a->m_rangeStale = m_g->m_rangeStale = true;

    if (std::fabs(R[0]) < kZeroDiagonal) {
        std::fill_n(x, n, 0.0);
        if (m_reportSolveFailures)
            Errors::handle("Does not handle case where diagonal is zero", __LINE__, kSource);
        return false;
    }

    // After pass i, x solves the leading system of i + 1 equations and e is the prediction error
    // of filter a. With r = {2, 1} and c = {1, 0}, x starts as {0.5} and e as 2; pass 1 gives q =
    // 0.5, a = {1, -0.5}, e = 1.5, mu = 1/3 and x = {2/3, -1/3}.
    a[0] = 1.0;
    x[0] = C[0] / R[0];
    double e = R[0];
    const double singular = kSingular * std::fabs(R[0]);
    for (uint64_t i = 1; i < n; ++i) {
        a[i] = 0.0;
        x[i] = 0.0;
        double beta = 0.0;
        for (uint64_t k = 0; k < i; ++k)
            beta += a[k] * R[i - k];
        const double q = beta / e;
        // Updates a in place from both ends, so both old values are read before either is written.
        // When k meets m, the two writes store the same value.
        for (uint64_t k = 0, m = i; k <= m; ++k, --m) {
            const double ak = a[k];
            const double am = a[m];
            a[k] = ak - q * am;
            a[m] = am - q * ak;
        }
        double gamma = 0.0;
        for (uint64_t k = 0; k < i; ++k)
            gamma += x[k] * R[i - k];
        e -= beta * q;
        // Written as a negated comparison so that a NaN error also ends the solve, before the
        // division by e.
        if (!(std::fabs(e) > singular)) {
            if (m_reportSolveFailures)
                Errors::handle("Singular system: the prediction error reached zero", __LINE__, kSource);
            return false;
        }
        // gamma is what the old x gives for equation i. Subtracting the reversed filter scaled by
        // mu makes it C[i] and leaves the earlier equations satisfied.
        const double mu = (gamma - C[i]) / e;
        for (uint64_t k = 0; k <= i; ++k)
            x[k] -= mu * a[i - k];
    }

    std::copy_n(x, n, g->m_data);
    g->m_rangeStale = true;

    // Multiplies the solution back through the full matrix, O(n²) more work. The residual is only
    // printed and does not change the return value.
    if (check) {
        double maxError = 0.0;
        double maxG = 1e-12;
        for (uint64_t i = 0; i < n; ++i) {
            double sum = 0.0;
            for (uint64_t j = 0; j < n; ++j)
                sum += R[i > j ? i - j : j - i] * x[j];
            maxError = std::max(maxError, std::fabs(sum - C[i]));
            maxG = std::max(maxG, std::fabs(C[i]));
        }
        const double percentError = 100.0 * maxError / maxG;
        if (verbose)
            std::cout << "Toeplitz::levinson_real " << " n " << n << " maxError " << maxError << " maxG " << maxG
                      << " percentError " << percentError << std::endl;
    }
    return true;
}

void Toeplitz::test_levinson()
{
    std::random_device device;
    std::mt19937 generator(device());
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (int n = 10; n <= 90; n += 10) {
        auto r = Array_Double_1D::instance(static_cast<uint64_t>(n));
        auto c = Array_Double_1D::instance(static_cast<uint64_t>(n));
        auto g = Array_Double_1D::instance(static_cast<uint64_t>(n));
        for (int i = 0; i < n; ++i) {
            r->m_data[i] = 1.0 + 9.0 * uniform(generator);
            c->m_data[i] = 1.0 + 9.0 * uniform(generator);
        }
        levinson_real(r, c, g, true, true);
    }
}

} // namespace Velmora
