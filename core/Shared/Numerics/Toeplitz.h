#pragma once

#include <memory>

namespace Velmora {

class Array_Double_1D;

// Levinson solver for real symmetric Toeplitz systems sum_j r[|i - j|] g[j] = c[i], with r
// the first column (r[0] on the diagonal). The work arrays are kept between calls, so
// systems of one size allocate nothing. One object serves one thread at a time.
class Toeplitz {
public:
    Toeplitz();

    Toeplitz(const Toeplitz&) = delete;
    Toeplitz& operator=(const Toeplitz&) = delete;

    // Writes the solution into g and returns true; on failure reports (unless failure reports
    // are off) and leaves g as it was.
    bool levinson_real(std::shared_ptr<Array_Double_1D> r, std::shared_ptr<Array_Double_1D> c,
                       std::shared_ptr<Array_Double_1D> g, bool check, bool verbose);
    void test_levinson();

    std::shared_ptr<Array_Double_1D> m_a; // prediction filter
    std::shared_ptr<Array_Double_1D> m_r;
    std::shared_ptr<Array_Double_1D> m_g;
    std::shared_ptr<Array_Double_1D> m_c;

    // Callers that solve one system per trace turn this off and report a failed solve once
    // themselves; the bad-argument reports stay.
    bool m_reportSolveFailures = true;
};

} // namespace Velmora
