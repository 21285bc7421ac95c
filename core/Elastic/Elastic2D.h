#pragma once

// The 2-D elastic wave model's grid: m_nx columns by m_nz rows of nodes m_node_spacing apart and
// its named fields ("e2d_vx", "e2d_vz", "e2d_txx", "e2d_tzz", "e2d_txz", "e2d_vp", "e2d_vs", …),
// each an m_nx × m_nz Array_Double_2D, [column][row], row 0 at the top. A field is made all zero
// the first time it is asked for. One thread at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class Array_Double_2D;

class Elastic2D {
public:
    // A grid of nx × nz nodes (each at least 1) spaced by spacing.
    Elastic2D(int32_t nx, int32_t nz, double spacing);

    // The named field, first added as an all-zero nx × nz array when there is none.
    std::shared_ptr<Array_Double_2D> array_2d(const std::string& name);

    int32_t m_nx = 1;
    int32_t m_nz = 1;
    double m_node_spacing = 1;
    std::map<std::string, std::shared_ptr<Array_Double_2D>> m_arrays;
};

} // namespace Velmora
