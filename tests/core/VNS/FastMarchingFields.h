#pragma once

// Time fields of the three fast-marching solvers on small fixtures, reduced to one FNV-1a hash of
// their bytes: constant, graded and rough (pseudo-random) slowness, flat and uneven node
// elevations, several sources. The tests compare them with the hashes the solvers gave before
// their heap and loops were reworked, so a single moved bit, a changed pop order among equal
// times included, shows.

#include "VNS/Eikonal2DPropagator.h"
#include "VNS/Eikonal2DPropogatorVNS.h"
#include "VNS/Eikonal3DPropogatorVNS.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace QuandorTest {

enum class FieldModel { Constant, Graded, Rough };

class FieldHash {
public:
    void add(const void* data, size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t n = 0; n < bytes; ++n) {
            m_hash ^= p[n];
            m_hash *= 1099511628211ull;
        }
    }
    template <typename T>
    void add(const T& value)
    {
        add(&value, sizeof(T));
    }
    uint64_t value() const { return m_hash; }

private:
    uint64_t m_hash = 1469598103934665603ull;
};

// A fixed pseudo-random number in [0, 1) for a node, the same on every library.
inline double roughness(uint32_t a, uint32_t b, uint32_t c)
{
    uint32_t x = a * 73856093u ^ b * 19349663u ^ c * 83492791u;
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return static_cast<double>(x % 100000u) / 100000.0;
}

// Slowness of a node at depth below the top, column i and row or level k.
inline double fieldSlowness(FieldModel model, double depth, int i, int j, int k)
{
    switch (model) {
    case FieldModel::Constant:
        return 1.0 / 1500.0;
    case FieldModel::Graded:
        return 1.0 / (800.0 + 4.0 * depth + 3.0 * i - 2.0 * j);
    case FieldModel::Rough:
        break;
    }
    return 1.0 / (600.0 + 2400.0 * roughness(static_cast<uint32_t>(i), static_cast<uint32_t>(j), static_cast<uint32_t>(k)));
}

// The plain solver on nx × nz nodes at spacing 10: times, parents and the freeze count.
inline uint64_t plainField(FieldModel model, int nx, int nz, double sourceElevation)
{
    auto solver = std::make_unique<Velmora::Eikonal2DPropagator>();
    solver->Initialize(nx, nz);
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k)
            solver->m_grid[i][k].Slowness = fieldSlowness(model, 10.0 * k, i, 0, k);
    solver->fireShot(sourceElevation, 0.0, 10.0);
    FieldHash h;
    for (int i = 0; i < nx; ++i)
        for (int k = 0; k < nz; ++k) {
            const Velmora::Vert2D& v = solver->m_grid[i][k];
            h.add(v.Time);
            h.add(v.State);
            const int32_t parent = v.Parent ? v.Parent->i * nz + v.Parent->k : -1;
            h.add(parent);
        }
    h.add(solver->m_counter);
    return h.value();
}

// The profile solver on columns × rows nodes at spacing 10; `uneven` gives each column its own
// top and uneven node intervals, and one column a bump in its elevations (not falling).
inline uint64_t profileField(FieldModel model, bool uneven, int columns, int rows, float shot)
{
    std::vector<std::vector<float>> z(static_cast<size_t>(columns), std::vector<float>(static_cast<size_t>(rows)));
    auto s = z;
    auto t = z;
    std::vector<float*> zr, sr, tr;
    for (int c = 0; c < columns; ++c) {
        float at = uneven ? static_cast<float>(12.0 * std::sin(0.3 * c) + 0.4 * c) : 0.0f;
        for (int r = 0; r < rows; ++r) {
            z[c][r] = at;
            s[c][r] = static_cast<float>(fieldSlowness(model, -at, c, 0, r));
            at -= uneven ? 6.0f + static_cast<float>((c * 7 + r * 3) % 9) : 10.0f;
        }
        if (uneven && c == columns / 2)
            z[c][rows / 2] = z[c][rows / 2 - 2];
        zr.push_back(z[c].data());
        sr.push_back(s[c].data());
        tr.push_back(t[c].data());
    }
    Velmora::Eikonal2DPropogatorVNS solver;
    solver.fireShot(zr.data(), sr.data(), tr.data(), 10.0, columns, rows, shot);
    FieldHash h;
    for (int c = 0; c < columns; ++c)
        h.add(t[c].data(), t[c].size() * sizeof(float));
    h.add(solver.IterationCount);
    h.add(solver.SecondOrderCount);
    return h.value();
}

// The 3-D solver on nx × ny × nz nodes at spacing 10, the source at (sx, sy) one unit below the
// top of its column; `uneven` gives each column its own top and node intervals and leaves a few
// columns out of the mask.
inline uint64_t blockField(FieldModel model, bool uneven, int nx, int ny, int nz, float sx, float sy)
{
    const auto index = [&](int i, int j, int k) { return (static_cast<size_t>(i) * ny + j) * nz + k; };
    const size_t total = static_cast<size_t>(nx) * ny * nz;
    std::vector<float> z(total), s(total), t(total, -1.0f);
    std::vector<float*> zc, sc, tc;
    std::vector<float**> zp, sp, tp;
    std::unique_ptr<bool[]> maskData(new bool[static_cast<size_t>(nx) * ny]);
    std::vector<bool*> mask;
    const int si = static_cast<int>(sx + 0.5f), sj = static_cast<int>(sy + 0.5f);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            float at = uneven ? static_cast<float>(9.0 * std::sin(0.41 * i) + 7.0 * std::cos(0.29 * j)) : 0.0f;
            for (int k = 0; k < nz; ++k) {
                z[index(i, j, k)] = at;
                s[index(i, j, k)] = static_cast<float>(fieldSlowness(model, -at, i, j, k));
                at -= uneven ? 6.0f + 0.8f * static_cast<float>((i * 5 + j * 3 + k * 7) % 9) : 10.0f;
            }
            zc.push_back(&z[index(i, j, 0)]);
            sc.push_back(&s[index(i, j, 0)]);
            tc.push_back(&t[index(i, j, 0)]);
            maskData[static_cast<size_t>(i) * ny + j] = !uneven || (i * 7 + j * 5) % 17 != 3 || (i == si && j == sj);
        }
    for (int i = 0; i < nx; ++i) {
        zp.push_back(&zc[static_cast<size_t>(i) * ny]);
        sp.push_back(&sc[static_cast<size_t>(i) * ny]);
        tp.push_back(&tc[static_cast<size_t>(i) * ny]);
        mask.push_back(&maskData[static_cast<size_t>(i) * ny]);
    }
    auto solver = std::make_unique<Eikonal3DPropogatorVNS>();
    FieldHash h;
    h.add(solver->fireShot(zp.data(), sp.data(), tp.data(), mask.data(), 10.0, nx, ny, nz, sx, sy,
                           z[index(si, sj, 0)] - 1.0f, 0, nx - 1, 0, ny - 1));
    h.add(t.data(), t.size() * sizeof(float));
    h.add(solver->m_freezeCounter);
    return h.value();
}

} // namespace QuandorTest
