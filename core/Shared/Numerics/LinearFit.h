#pragma once

#include "Shared/Numerics/LinearFitEntry.h"

#include <memory>
#include <vector>

namespace Velmora {

// Weighted least-squares line y = intercept + slope·x with iterative down-weighting of points
// far from the previous pass's line. The caller fills m_entries.
class LinearFit {
public:
    // False with fewer than two entries; raises every weight to at least 1e-10; valid when the
    // x values spread by more than 1e-10.
    bool check_valid_data();
    void compute_fit(bool reweight, double factor);
    // One plain pass, then passes-1 reweighted ones with thresholds 1/2, 1/3, ... of the mean
    // residual. Returns the data check.
    bool compute_iterate(int passes);

    std::vector<std::shared_ptr<LinearFitEntry>> m_entries;
    bool m_valid = false;
    double m_intercept = 0;
    double m_slope = 0;
    double m_meanResidual = 0;
    double m_threshold = 0;
};

} // namespace Velmora
