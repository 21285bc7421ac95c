#pragma once

// The binned nearest-point search worked out point by point, to check the interpolator and the
// windows that use it: bins of the given size around multiples of it (index = integer part of
// c / size + 0.5); squares of bins of odd half-width r = 1, 3, 5 … around the query's bin; the
// first square that holds any point answers with its point of least |dx| + |dy|, ties going to
// the first in (bin i, bin j, order added). Nothing within half-width 99999: no answer.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

namespace QuandorTest {

struct BinPoint {
    double x = 0;
    double y = 0;
    double value = 0;
};

struct BinAnswer {
    bool found = false;
    double value = -9999;
    double distance = 1e40;
};

inline BinAnswer binSquareNearest(const std::vector<BinPoint>& points, double size, double x, double y)
{
    const auto bin = [size](double c) { return static_cast<int64_t>(std::trunc(c / size + 0.5)); };
    const int64_t qi = bin(x), qj = bin(y);
    int64_t closest = -1;
    for (const auto& p : points) {
        const int64_t c = std::max(std::llabs(bin(p.x) - qi), std::llabs(bin(p.y) - qj));
        if (closest < 0 || c < closest)
            closest = c;
    }
    BinAnswer answer;
    if (closest < 0)
        return answer;
    const int64_t r = closest <= 1 ? 1 : (closest % 2 ? closest : closest + 1);
    if (r > 99999)
        return answer;
    std::tuple<double, int64_t, int64_t, size_t> best{0, 0, 0, 0};
    for (size_t k = 0; k < points.size(); ++k) {
        const auto& p = points[k];
        const int64_t i = bin(p.x), j = bin(p.y);
        if (std::llabs(i - qi) > r || std::llabs(j - qj) > r)
            continue;
        const std::tuple<double, int64_t, int64_t, size_t> key{std::fabs(x - p.x) + std::fabs(y - p.y), i, j, k};
        if (!answer.found || key < best) {
            best = key;
            answer.found = true;
            answer.value = p.value;
            answer.distance = std::get<0>(key);
        }
    }
    return answer;
}

} // namespace QuandorTest
