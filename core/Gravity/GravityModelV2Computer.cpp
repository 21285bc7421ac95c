/*
 * Evaluates the nine field components of a layered model at a list of nodes and writes them into
 * full-size result arrays. The first share builds the per-node views and the arrays; further
 * shares copy the pointers and so fill the same set. The node list is filled from outside, then
 * run() takes the laid-out cells when m_cells is set, or else goes through prep() and compute()
 * for each node.
 */
#include "Gravity/GravityModelV2Computer.h"

#include "Gravity/GravityComputation.h"
#include "Gravity/GravityModelV2.h"
#include "Gravity/GravityModelV2_Grid.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <array>

namespace Velmora {

GravityModelV2Computer::GravityModelV2Computer(GravityModelV2* model, int radius, const std::string& densityName)
    : m_radius(radius), m_size(model->m_size), m_toMetres(gravity_metresPerUnit(model->m_units)),
      m_numX(model->m_numX), m_numY(model->m_numY), m_numZ(model->m_numZ)
{
    // A missing input does not stop the construction: grid_get adds an empty grid to the model,
    // which changes its grid map, and forward_nodeView may give null. Ask inputsFit() before
    // computing a node, since compute() dereferences all of these untested.
    m_elevation = model->grid_get(WG::AcquisitionElevation);
    m_density = model->forward_nodeView(densityName);
    m_centerZ = model->forward_nodeView(WG::PrismCenterZ);
    m_height = model->forward_nodeView(WG::PrismHeight);
    results_make(m_numX, m_numY);
}

// m_cells is copied as it stands, so set it on the first share before making the others, or they
// stay on the compute() path.
GravityModelV2Computer::GravityModelV2Computer(const GravityModelV2Computer& first, SameComputation)
    : m_outTx(first.m_outTx), m_outTy(first.m_outTy), m_outTz(first.m_outTz), m_outTxz(first.m_outTxz),
      m_outTyz(first.m_outTyz), m_outTxy(first.m_outTxy), m_outTxx(first.m_outTxx), m_outTyy(first.m_outTyy),
      m_outTzz(first.m_outTzz), m_radius(first.m_radius), m_size(first.m_size), m_toMetres(first.m_toMetres),
      m_density(first.m_density), m_centerZ(first.m_centerZ), m_height(first.m_height), m_elevation(first.m_elevation),
      m_cells(first.m_cells), m_numX(first.m_numX), m_numY(first.m_numY), m_numZ(first.m_numZ)
{
}

void GravityModelV2Computer::results_make(int nx, int ny)
{
    for (auto* array : {&m_outTx, &m_outTy, &m_outTz, &m_outTxz, &m_outTyz, &m_outTxy, &m_outTxx, &m_outTyy, &m_outTzz})
        *array = Array_Double_2D::instance(std::max(nx, 1), std::max(ny, 1));
}

bool GravityModelV2Computer::inputsFit() const
{
    // The views must match the model's counts exactly, but the elevation may be larger because it
    // is only read by node index: 8 × 8 nodes accept a 12 × 12 elevation and refuse an 8 × 4 one.
    const auto fits = [this](const std::shared_ptr<Array_Float_3D>& v) {
        return v && v->m_data && v->m_length1 == m_numX && v->m_length2 == m_numY && v->m_length3 == m_numZ;
    };
    return fits(m_density) && fits(m_centerZ) && fits(m_height) && m_elevation && m_elevation->m_values &&
           m_elevation->m_values->m_length1 >= m_numX && m_elevation->m_values->m_length2 >= m_numY;
}

void GravityModelV2Computer::prep(int x, int y, int radius)
{
    m_x = x;
    m_y = y;
    m_radius = radius;
}

void GravityModelV2Computer::compute()
{
    // The sum takes gz first, then gx and gy, while run() lists x, y, z. All are doubles, so a
    // mix-up would compile.
    GravityComputation::pointMassSum(*m_density, *m_centerZ, *m_height, m_size, m_toMetres, m_x, m_y, m_radius,
                                     m_elevation->m_values->get(m_x, m_y),
                                     {m_gz, m_gx, m_gy, m_txz, m_tyz, m_txy, m_txx, m_tyy, m_tzz});
}

void GravityModelV2Computer::run()
{
    if (m_cells) {
        std::array<double, 9> last{};
        GravityComputation::store_runs(m_nodes,
                                       {m_outTx.get(), m_outTy.get(), m_outTz.get(), m_outTxz.get(), m_outTyz.get(),
                                        m_outTxy.get(), m_outTxx.get(), m_outTyy.get(), m_outTzz.get()},
                                       *m_cells, m_radius, *m_elevation->m_values, last);
        // store_runs does not touch the accumulators, so the last node's values are copied back,
        // in the order of the arrays above. An empty list leaves them as they were.
        if (!m_nodes.empty()) {
            prep(m_nodes.back().first, m_nodes.back().second, m_radius);
            m_gx = last[0], m_gy = last[1], m_gz = last[2], m_txz = last[3], m_tyz = last[4];
            m_txy = last[5], m_txx = last[6], m_tyy = last[7], m_tzz = last[8];
        }
        return;
    }
    GravityComputation::store_nodes(m_nodes,
                                    {m_outTx.get(), m_outTy.get(), m_outTz.get(), m_outTxz.get(), m_outTyz.get(),
                                     m_outTxy.get(), m_outTxx.get(), m_outTyy.get(), m_outTzz.get()},
                                    [this](int32_t x, int32_t y, std::array<double, 9>& out) {
                                        prep(x, y, m_radius);
                                        compute();
                                        // Each position must match the array list above: the third
                                        // value, m_gz, goes to m_outTz.
                                        out = {m_gx, m_gy, m_gz, m_txz, m_tyz, m_txy, m_txx, m_tyy, m_tzz};
                                    });
}

} // namespace Velmora
