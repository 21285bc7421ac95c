#pragma once

// A VNS profile section on flat ground, shared by the profile tests and the fireShot benchmark.

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "VNS/VNS_Profile_Base.h"

#include <functional>

namespace QuandorTest {

// Points the profile from (0, 0) to (length, 0) at column spacing 10 over flat node rows every dz
// below elevation 0, with the slowness a function of depth, and marks it valid. False when the
// profile refuses the end points (and nothing else is set).
inline bool vnsFlatSection(Velmora::VNS_Profile_Base& p, double length, double dz,
                           const std::function<float(double)>& slowness)
{
    if (!p.setEndPoints(0, 0, length, 0, 10))
        return false;
    auto z = p.model_get("NodeZ");
    auto s = p.model_get("Slowness");
    auto e = p.data("Elevation");
    for (int c = 0; c <= p.MaxValidX; ++c) {
        e->m_data[c] = 0;
        for (int k = 0; k < p.NumNodeZ; ++k) {
            z->m_data[c][k] = static_cast<float>(-dz * k);
            s->m_data[c][k] = slowness(dz * k);
        }
    }
    p.Valid = true;
    return true;
}

} // namespace QuandorTest
