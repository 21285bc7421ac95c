#pragma once

// Column walks shared by the VNS model operations: the guard of positive inputs, the columns an array holds in the model's
// X-outer, Y-inner order, a bounds-checked column look-up, and the count of nodes an operation
// had to leave unchanged, printed once per call.

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace Velmora {

// True for a finite value above 0, the guard of every division by a spacing, step or velocity;
// otherwise one report of the message.
inline bool vns_positive(double value, const std::string& message, int32_t line, const char* source)
{
    if (value > 0 && std::isfinite(value))
        return true;
    Errors::handle(message, line, source);
    return false;
}

// A value that may enter a logarithm or a division.
inline bool vns_usable(double v)
{
    return v > 0 && std::isfinite(v);
}

// A list of exactly n entries (the list type otherwise keeps at least ten).
inline std::shared_ptr<Array_Float_1D> vns_exactList(uint64_t n)
{
    auto list = Array_Float_1D::instance(n);
    list->confirm_length(n);
    return list;
}

// The column of an array at (i, j), null outside its extents or where it holds none.
inline float* vns_column(const std::shared_ptr<Partial3D_Float>& a, int32_t i, int32_t j)
{
    if (!a || i < 0 || j < 0 || i >= a->m_length1 || j >= a->m_length2)
        return nullptr;
    return a->m_pData[i][j];
}

// f(i, j) for every node column of the model grid that `present` holds, X outer, Y inner.
template <typename F>
void vns_eachColumn(TomoVNS* model, const std::shared_ptr<Partial3D_Float>& present, F f)
{
    if (!model || !model->m_modelGrid || !present)
        return;
    const int32_t nx = model->m_modelGrid->m_nodeCountX;
    const int32_t ny = model->m_modelGrid->m_nodeCountY;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j)
            if (vns_column(present, i, j))
                f(i, j);
}

// Nodes left unchanged because an input could not be used, each counted once.
class VNS_UnusableNodes {
public:
    explicit VNS_UnusableNodes(std::string label) : m_label(std::move(label)) {}
    void mark(int32_t i, int32_t j, int32_t k)
    {
        m_nodes.insert((static_cast<int64_t>(i) << 40) ^ (static_cast<int64_t>(j) << 20) ^ k);
    }
    size_t count() const { return m_nodes.size(); }
    // The nodes another count marked (one per thread of a shared walk), each still counted once.
    void merge(const VNS_UnusableNodes& other) { m_nodes.insert(other.m_nodes.begin(), other.m_nodes.end()); }
    void print() const
    {
        if (!m_nodes.empty())
            std::cout << m_label << " nodes left unchanged (unusable input) " << m_nodes.size() << std::endl;
    }

private:
    std::string m_label;
    std::set<int64_t> m_nodes;
};

} // namespace Velmora
