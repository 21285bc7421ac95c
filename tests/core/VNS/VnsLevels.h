#pragma once

// Helpers for the per-level operations: models of many levels, filling and reading arrays, and
// the stored bytes of an array for comparing runs.

#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include "VnsFixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

// Node depths 0, 10, 20, … for n levels.
inline std::vector<float> levelDepths(int n)
{
    std::vector<float> d(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        d[static_cast<size_t>(k)] = 10.0f * static_cast<float>(k);
    return d;
}

// Every column the array holds set by formula.
inline void fillArray(Velmora::TomoVNS& m, const std::string& name, const std::function<float(int, int, int)>& f)
{
    auto a = m.threeD_Get(name);
    for (int i = 0; i < a->m_length1; ++i)
        for (int j = 0; j < a->m_length2; ++j)
            if (float* c = a->m_pData[i][j])
                for (int k = 0; k < a->m_length3; ++k)
                    c[k] = f(i, j, k);
}

// The value of array `name` at node (i, j) on level k.
inline float at(Velmora::TomoVNS& m, const std::string& name, int i, int j, int k)
{
    return m.threeD_Get(name)->m_pData[i][j][k];
}

// Node elevations exactly 100, 90, 70 (the gridded surface of the fixture varies in its last
// bits) and the given slowness down every covered column.
inline std::shared_ptr<Velmora::TomoVNS> exactColumns(const std::vector<float>& slowness = {1, 2, 4}, int nx = 6,
                                                      int ny = 5, bool cover = true)
{
    auto m = vnsModel("", nx, ny, {0, 10, 30}, cover);
    const float z[3] = {100, 90, 70};
    fillArray(*m, "NodeZ", [&](int, int, int k) { return z[k]; });
    fillArray(*m, "Slowness", [&](int, int, int k) { return slowness[static_cast<size_t>(k)]; });
    return m;
}

// A north-aligned bin grid of spacing 10 over x 10 … 40 and y 10 … 30 (two bins of margin).
inline std::shared_ptr<Velmora::Grid3D> smallBinGrid()
{
    auto grid = std::make_shared<Velmora::Grid3D>();
    auto x = std::make_shared<Velmora::Bounds>();
    auto y = std::make_shared<Velmora::Bounds>();
    x->expand(10.0);
    x->expand(40.0);
    y->expand(10.0);
    y->expand(30.0);
    grid->create(10, x, y);
    return grid;
}

inline Bytes bytesOf(const std::shared_ptr<Velmora::Partial3D_Float>& a)
{
    auto b = Velmora::Buffer::instance(100);
    a->serialize(b);
    return written(b);
}

} // namespace QuandorTest
