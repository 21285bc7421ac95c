#pragma once

// SEAM: stands in for the surface-wave inversion results and model until those classes land in
// this code base. It holds only what the VNS blend uses of them: the number of results and the
// velocity interpolated from the 20 nearest results. The surface-wave classes take these names,
// provide the four per-result members, and this file then goes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Velmora {

// The surface-wave model; the blend only tests it for null.
class SWI_Model {
public:
    virtual ~SWI_Model() = default;
};

// A set of layered inversion results at map positions.
class SWI_Inversion_Results_Collection {
public:
    virtual ~SWI_Inversion_Results_Collection() = default;

    virtual int32_t count() const = 0;
    virtual double resultX(int32_t index) const = 0;
    virtual double resultY(int32_t index) const = 0;
    // The velocity of one result at a depth below its surface.
    virtual double alpha_at_depth(int32_t index, double depth) const = 0;

    // 3000 without results; otherwise the mean of the 20 nearest results (all when fewer) at the
    // depth, weighted by 250000 / (250000 + squared distance).
    double interpolate_alpha(double x, double y, double depth) const
    {
        const int32_t n = count();
        if (n <= 0)
            return 3000;
        std::vector<std::pair<double, int32_t>> nearest;
        nearest.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            const double dx = resultX(i) - x;
            const double dy = resultY(i) - y;
            nearest.emplace_back(dx * dx + dy * dy, i);
        }
        const auto keep = std::min<size_t>(20, nearest.size());
        std::partial_sort(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(keep), nearest.end());
        double sum = 0;
        double weights = 1e-16;
        for (size_t r = 0; r < keep; ++r) {
            const double w = 250000.0 / (250000.0 + nearest[r].first);
            sum += w * alpha_at_depth(nearest[r].second, depth);
            weights += w;
        }
        return sum / weights;
    }
};

} // namespace Velmora
