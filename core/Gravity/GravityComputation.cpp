#include "Gravity/GravityComputation.h"

#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

GravityComputation::GravityComputation(GravityModel* model, int radius, const std::string& densityName)
    : m_radius(radius), m_size(model->m_size)
{
    m_density = model->volume_get(densityName);
    m_prismCenterZ = model->volume_get(WG::PrismCenterZ);
    m_prismHeight = model->volume_get(WG::PrismHeight);
    m_surface = model->grid_get(WG::Surface);
    m_acquisition = model->grid_get(WG::AcquisitionElevation);
    const int32_t n1 = std::max(m_density->m_length1, 1);
    const int32_t n2 = std::max(m_density->m_length2, 1);
    for (auto* array : {&m_phiArray, &m_phiXArray, &m_phiYArray, &m_txArray, &m_tyArray, &m_tzArray, &m_txzArray,
                        &m_tyzArray, &m_txyArray, &m_txxArray, &m_tyyArray, &m_tzzArray})
        *array = Array_Double_2D::instance(n1, n2);
}

std::shared_ptr<GravityComputation> GravityComputation::instance(GravityModel* model, int radius,
                                                                 const std::string& densityName)
{
    return std::make_shared<GravityComputation>(model, radius, densityName);
}

std::vector<std::shared_ptr<GravityComputation>> GravityComputation::shares(GravityModel* model, int radius,
                                                                            const std::string& densityName,
                                                                            const std::shared_ptr<Array_Bool_2D>& mask,
                                                                            int threads)
{
    int64_t valid = 0;
    for (int i = 0; i < model->m_numX; ++i)
        for (int j = 0; j < model->m_numY; ++j)
            valid += mask && mask->get(i, j) ? 1 : 0;
    const int64_t size = model->m_numX < 1 ? 5 : valid / std::max(threads, 1) + 5;
    std::vector<std::shared_ptr<GravityComputation>> list{instance(model, radius, densityName)};
    for (int i = 0; i < model->m_numX; ++i)
        for (int j = 0; j < model->m_numY; ++j) {
            if (!mask || !mask->get(i, j))
                continue;
            list.back()->m_nodes.emplace_back(i, j);
            if (static_cast<int64_t>(list.back()->m_nodes.size()) >= size)
                list.push_back(instance(model, radius, densityName));
        }
    return list;
}

void GravityComputation::run()
{
    for (const auto& [row, col] : m_nodes) {
        m_row = row;
        m_col = col;
        forward_compute_at_location();
        m_txArray->put(row, col, m_tx);
        m_tyArray->put(row, col, m_ty);
        m_tzArray->put(row, col, m_tz);
        m_txzArray->put(row, col, m_txz);
        m_tyzArray->put(row, col, m_tyz);
        m_txyArray->put(row, col, m_txy);
        m_txxArray->put(row, col, m_txx);
        m_tyyArray->put(row, col, m_tyy);
        m_tzzArray->put(row, col, m_tzz);
    }
}

void GravityComputation::forward_compute_at_location()
{
    m_tz = m_tx = m_ty = m_txz = m_tyz = m_txy = m_txx = m_tyy = m_tzz = 0;
    const double d = FeetToMetres * m_size;
    const double area = d * d;
    const int32_t nx = m_density->m_length1;
    const int32_t ny = m_density->m_length2;
    const int32_t nz = m_density->m_length3;
    // The acquisition surface at the computed node: the point where the field is observed.
    const double e = m_acquisition->m_values->get(m_row, m_col);
    double tz = 0, tx = 0, ty = 0, txz = 0, tyz = 0, txy = 0, txx = 0, tyy = 0, tzz = 0;
    for (int32_t i = std::max(m_row - m_radius, 0); i <= std::min(m_row + m_radius, nx - 1); ++i) {
        const double x = (m_row - i) * d;
        for (int32_t j = std::max(m_col - m_radius, 0); j <= std::min(m_col + m_radius, ny - 1); ++j) {
            const double y = (m_col - j) * d;
            const float* density = m_density->m_data[i][j];
            const float* centre = m_prismCenterZ->m_data[i][j];
            const float* height = m_prismHeight->m_data[i][j];
            const double xy2 = x * x + y * y;
            for (int32_t k = 0; k < nz; ++k) {
                const double z = (centre[k] - e) * FeetToMetres;
                const double r2 = xy2 + z * z;
                // A cell centre on the observation point has no defined field there.
                if (r2 == 0)
                    continue;
                const double mass = density[k] * 1000.0 * (height[k] * FeetToMetres * area);
                const double dist = std::sqrt(r2);
                const double g1 = G * mass / (dist * r2);
                const double g5 = G * mass / (r2 * dist * r2);
                tz += z * g1;
                tx += x * g1;
                ty += y * g1;
                txz += 3 * x * z * g5;
                tyz += 3 * y * z * g5;
                txy += 3 * x * y * g5;
                txx += (2 * x * x - y * y - z * z) * g5;
                tyy += (2 * y * y - x * x - z * z) * g5;
                tzz += (2 * z * z - x * x - y * y) * g5;
            }
        }
    }
    m_tz = tz * 100000;
    m_tx = tx * 100000;
    m_ty = ty * 100000;
    m_txz = txz * 1000000000;
    m_tyz = tyz * 1000000000;
    m_txy = txy * 1000000000;
    m_txx = txx * 1000000000;
    m_tyy = tyy * 1000000000;
    m_tzz = tzz * 1000000000;
}

void GravityComputation::compute_phi()
{
    m_phi = m_phiX = m_phiY = 0;
    const int32_t nx = m_density->m_length1;
    const int32_t ny = m_density->m_length2;
    for (int32_t i = std::max(m_row - m_radius, 0); i <= std::min(m_row + m_radius, nx - 1); ++i)
        for (int32_t j = std::max(m_col - m_radius, 0); j <= std::min(m_col + m_radius, ny - 1); ++j)
            m_acquisition->m_values->get(i, j);
}

void GravityComputation::run_phi()
{
    for (const auto& [row, col] : m_nodes) {
        m_row = row;
        m_col = col;
        compute_phi();
        m_phiArray->put(row, col, m_phi);
        m_phiXArray->put(row, col, m_phiX);
        m_phiYArray->put(row, col, m_phiY);
    }
}

} // namespace Velmora
