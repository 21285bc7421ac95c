#include "Gravity/GravityComputation.h"

#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_System.h"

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

GravityComputation::GravityComputation(const GravityComputation& first, SameComputation)
    : m_phiArray(first.m_phiArray), m_phiXArray(first.m_phiXArray), m_phiYArray(first.m_phiYArray),
      m_txArray(first.m_txArray), m_tyArray(first.m_tyArray), m_tzArray(first.m_tzArray),
      m_txzArray(first.m_txzArray), m_tyzArray(first.m_tyzArray), m_txyArray(first.m_txyArray),
      m_txxArray(first.m_txxArray), m_tyyArray(first.m_tyyArray), m_tzzArray(first.m_tzzArray),
      m_radius(first.m_radius), m_size(first.m_size), m_density(first.m_density),
      m_prismCenterZ(first.m_prismCenterZ), m_prismHeight(first.m_prismHeight), m_surface(first.m_surface),
      m_acquisition(first.m_acquisition)
{
}

std::shared_ptr<GravityComputation> GravityComputation::instance(GravityModel* model, int radius,
                                                                 const std::string& densityName)
{
    return std::make_shared<GravityComputation>(model, radius, densityName);
}

const std::vector<std::string>& GravityComputation::componentNames()
{
    static const std::vector<std::string> names = {WG::Tz,  WG::Tx,  WG::Ty,  WG::Txx, WG::Tyy,
                                                   WG::Tzz, WG::Txy, WG::Txz, WG::Tyz};
    return names;
}

int64_t GravityComputation::validCount(const Array_Bool_2D* mask, int nx, int ny)
{
    int64_t valid = 0;
    for (int i = 0; mask && i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            valid += mask->get(i, j) ? 1 : 0;
    return valid;
}

int GravityComputation::forwardParts()
{
    return std::max(1, Tools_System::maxThreads()) * SharesPerThread;
}

std::vector<std::shared_ptr<GravityComputation>> GravityComputation::shares(GravityModel* model, int radius,
                                                                            const std::string& densityName,
                                                                            const std::shared_ptr<Array_Bool_2D>& mask,
                                                                            int parts)
{
    // One set of result arrays for all: a share per thread each with twelve arrays of the
    // model's size cost more to make and free than many small shares take to run.
    std::shared_ptr<GravityComputation> first;
    return share_parts<GravityComputation>(mask.get(), model->m_numX, model->m_numY, parts, [&] {
        if (!first)
            return first = instance(model, radius, densityName);
        return std::make_shared<GravityComputation>(*first, SameComputation{});
    });
}

void GravityComputation::run()
{
    store_nodes(m_nodes,
                {m_txArray.get(), m_tyArray.get(), m_tzArray.get(), m_txzArray.get(), m_tyzArray.get(),
                 m_txyArray.get(), m_txxArray.get(), m_tyyArray.get(), m_tzzArray.get()},
                [this](int32_t row, int32_t col, std::array<double, 9>& out) {
                    m_row = row;
                    m_col = col;
                    forward_compute_at_location();
                    out = {m_tx, m_ty, m_tz, m_txz, m_tyz, m_txy, m_txx, m_tyy, m_tzz};
                });
}

void GravityComputation::forward_compute_at_location()
{
    // The acquisition surface at the computed node: the point where the field is observed.
    pointMassSum(*m_density, *m_prismCenterZ, *m_prismHeight, m_size, m_row, m_col, m_radius,
                 m_acquisition->m_values->get(m_row, m_col),
                 {m_tz, m_tx, m_ty, m_txz, m_tyz, m_txy, m_txx, m_tyy, m_tzz});
}

void GravityComputation::pointMassSum(const Array_Float_3D& density, const Array_Float_3D& centre,
                                      const Array_Float_3D& height, double size, int x, int y, int radius, double e,
                                      const Components& out)
{
    const double d = FeetToMetres * size;
    const double area = d * d;
    const int32_t nx = density.m_length1;
    const int32_t ny = density.m_length2;
    const int32_t nz = density.m_length3;
    double tz = 0, tx = 0, ty = 0, txz = 0, tyz = 0, txy = 0, txx = 0, tyy = 0, tzz = 0;
    for (int32_t i = std::max(x - radius, 0); i <= std::min(x + radius, nx - 1); ++i) {
        const double dx = (x - i) * d;
        for (int32_t j = std::max(y - radius, 0); j <= std::min(y + radius, ny - 1); ++j) {
            const double dy = (y - j) * d;
            const float* rho = density.m_data[i][j];
            const float* mid = centre.m_data[i][j];
            const float* tall = height.m_data[i][j];
            const double xy2 = dx * dx + dy * dy;
            for (int32_t k = 0; k < nz; ++k) {
                const double dz = (mid[k] - e) * FeetToMetres;
                const double r2 = xy2 + dz * dz;
                // A cell centre on the observation point has no defined field there.
                if (r2 == 0)
                    continue;
                const double mass = rho[k] * 1000.0 * (tall[k] * FeetToMetres * area);
                const double dist = std::sqrt(r2);
                const double g1 = G * mass / (dist * r2);
                const double g5 = G * mass / (r2 * dist * r2);
                tz += dz * g1;
                tx += dx * g1;
                ty += dy * g1;
                txz += 3 * dx * dz * g5;
                tyz += 3 * dy * dz * g5;
                txy += 3 * dx * dy * g5;
                txx += (2 * dx * dx - dy * dy - dz * dz) * g5;
                tyy += (2 * dy * dy - dx * dx - dz * dz) * g5;
                tzz += (2 * dz * dz - dx * dx - dy * dy) * g5;
            }
        }
    }
    out.tz = tz * 100000;
    out.tx = tx * 100000;
    out.ty = ty * 100000;
    out.txz = txz * 1000000000;
    out.tyz = tyz * 1000000000;
    out.txy = txy * 1000000000;
    out.txx = txx * 1000000000;
    out.tyy = tyy * 1000000000;
    out.tzz = tzz * 1000000000;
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
