#pragma once

// Source volumes for VTI ray profiles, made in memory: ni × nc columns of depth samples with the
// velocity a function of the depth sample, constant Thomsen epsilon and delta, full coverage, and
// a grid whose inline axis runs east and crossline axis north in bins of a given size. Header-only:
// the VTI tests and bench_VtiRays use it.

#include "Imaging/Profile_VTI.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <functional>
#include <memory>
#include <vector>

namespace ImagingTest {

inline std::shared_ptr<Velmora::Grid3D> axisGrid(double bin)
{
    auto grid = std::make_shared<Velmora::Grid3D>();
    grid->m_inlinePerX = 1 / bin;
    grid->m_crosslinePerY = 1 / bin;
    return grid;
}

struct VtiSource {
    int ni;
    int nc;
    int depth;
    std::shared_ptr<Velmora::Partial3D_Float> slowness;
    std::shared_ptr<Velmora::Partial3D_Float> epsilon;
    std::shared_ptr<Velmora::Partial3D_Float> delta;
    std::shared_ptr<Velmora::Array_Bool_2D> coverage;

    VtiSource(int ni_, int nc_, int depth_, const std::function<double(int k)>& velocity, double eps = 0,
              double del = 0)
        : ni(ni_), nc(nc_), depth(depth_)
    {
        using Velmora::Partial3D_Float;
        slowness = Partial3D_Float::instance(ni, nc, depth);
        epsilon = Partial3D_Float::instance(ni, nc, depth);
        delta = Partial3D_Float::instance(ni, nc, depth);
        coverage = Velmora::Array_Bool_2D::instance(ni, nc);
        std::vector<float> s(static_cast<size_t>(depth));
        std::vector<float> e(static_cast<size_t>(depth), static_cast<float>(eps));
        std::vector<float> d(static_cast<size_t>(depth), static_cast<float>(del));
        for (int k = 0; k < depth; ++k)
            s[size_t(k)] = static_cast<float>(1000.0 / velocity(k));
        for (int i = 0; i < ni; ++i)
            for (int j = 0; j < nc; ++j) {
                slowness->insert(i, j, s.data());
                epsilon->insert(i, j, e.data());
                delta->insert(i, j, d.data());
                coverage->m_data[i][j] = true;
            }
    }

    // The profile's source description, its section starting at the given column.
    void attach(Velmora::Profile_VTI& p, int originInline, int originCrossline) const
    {
        p.m_sourceInlines = ni;
        p.m_sourceCrosslines = nc;
        p.m_sourceDepth = depth;
        p.m_originInline = originInline;
        p.m_originCrossline = originCrossline;
        p.m_coverage = coverage->m_data;
        p.m_columnsSlowness = slowness->m_pData;
        p.m_columnsEpsilon = epsilon->m_pData;
        p.m_columnsDelta = delta->m_pData;
    }
};

} // namespace ImagingTest
