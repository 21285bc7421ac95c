// 10^6 points tested against a 1,000-vertex polygon, beside a plain even-odd crossing count of
// the same points in the same run (the polygon also snaps to vertices and turns its ray off
// vertices, which the plain count does not).

#include "Shared/Geometry/Polygon.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

using namespace Velmora;

namespace {

// Builds one outline and one point list, then in each iteration runs Polygon::contains and
// plainCount over those same vectors, one after the other. Each side is timed by its own steady
// clock reading, and only the polygon's time goes to the benchmark library. The plain time, the
// ratio and both inside counts come out as counters, so speed and agreement can be read from one
// run.
constexpr int kVertices = 1000;
constexpr int kPoints = 1000000;

// A star-like outline: radius varying around the centre, so that many edges face any ray.
std::vector<std::pair<double, double>> outline()
{
    std::vector<std::pair<double, double>> vertices;
    for (int k = 0; k < kVertices; ++k) {
        // k stops at 999, so the first vertex is not repeated at the end; plainCount joins the
        // last vertex to the first itself.
        const double angle = 2 * std::numbers::pi * k / kVertices;
        // The radius stays between 600 and 1400, so the outline cannot cross itself and lies
        // within the square that points() fills.
        const double radius = 1000.0 + 300.0 * std::sin(17 * angle) + 100.0 * std::cos(5 * angle);
        vertices.emplace_back(5000.0 + radius * std::cos(angle), 8000.0 + radius * std::sin(angle));
    }
    return vertices;
}

std::vector<std::pair<double, double>> points()
{
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> x(3500.0, 6500.0);
    std::uniform_real_distribution<double> y(6500.0, 9500.0);
    std::vector<std::pair<double, double>> list(kPoints);
    for (auto& p : list)
        p = {x(random), y(random)};
    return list;
}

int plainCount(const std::vector<std::pair<double, double>>& v, const std::vector<std::pair<double, double>>& pts)
{
    int inside = 0;
    const size_t n = v.size();
    for (const auto& [px, py] : pts) {
        bool in = false;
        // j trails i by one and starts at the last vertex, which makes the closing edge the first
        // one tested.
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const auto& [xi, yi] = v[i];
            const auto& [xj, yj] = v[j];
            // The first test also keeps the division from a zero height. For the edge
            // (10,10)-(0,0) and the point (2,5) the crossing lies at x = 5, so the point toggles.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                in = !in;
        }
        inside += in ? 1 : 0;
    }
    return inside;
}

void BM_PolygonContains(benchmark::State& state)
{
    const auto vertices = outline();
    const auto pts = points();
    Polygon polygon;
    for (const auto& [x, y] : vertices)
        polygon.add(x, y);

    using Clock = std::chrono::steady_clock;
    double layerSeconds = 0;
    double plainSeconds = 0;
    int layerInside = 0;
    int plainInside = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        // Reset for each pass, so the counter shows one pass and not the sum of three.
        layerInside = 0;
        for (const auto& [x, y] : pts)
            layerInside += polygon.contains(x, y) ? 1 : 0;
        // Taken before start is reused, so the plain pass stays out of the polygon's time.
        const double layer = std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        plainInside = plainCount(vertices, pts);
        plainSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        layerSeconds += layer;
        state.SetIterationTime(layer);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["polygon_ms"] = 1000.0 * layerSeconds / n;
    state.counters["plain_ms"] = 1000.0 * plainSeconds / n;
    // Above 1 the polygon is the slower side.
    state.counters["ratio"] = plainSeconds > 0 ? layerSeconds / plainSeconds : 0;
    state.counters["inside"] = layerInside;
    state.counters["inside_plain"] = plainInside;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPoints);
}

} // namespace

BENCHMARK(BM_PolygonContains)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
