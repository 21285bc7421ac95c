#pragma once

// Helpers for the per-level operations: models of many levels, filling and reading arrays, and
// the stored bytes of an array for comparing runs.

#include "Shared/Base/Buffer.h"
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

inline Bytes bytesOf(const std::shared_ptr<Velmora::Partial3D_Float>& a)
{
    auto b = Velmora::Buffer::instance(100);
    a->serialize(b);
    return written(b);
}

} // namespace QuandorTest
