#include "Elastic/Elastic2D_Thread.h"

#include <algorithm>

namespace Velmora {

int32_t Elastic2D_Thread::interiorEnd() const
{
    return m_end >= m_nx ? m_nx - 1 : m_end + 1;
}

void Elastic2D_Thread::step1_velocities()
{
    const int32_t s = m_surface;
    for (int32_t i = m_first + 1; i < interiorEnd(); i += m_stride) {
        double* vx = m_vx[i];
        double* vz = m_vz[i];
        const double* b = m_invrho[i];
        const double* txx = m_txx[i];
        const double* txxLeft = m_txx[i - 1];
        const double* tzz = m_tzz[i];
        const double* txz = m_txz[i];
        const double* txzRight = m_txz[i + 1];
        for (int32_t j = s + 1; j < m_nz - 1; ++j)
            vx[j] += b[j] * (txx[j] - txxLeft[j]) + b[j] * (txz[j] - txz[j - 1]);
        for (int32_t j = s; j < m_nz - 1; ++j)
            vz[j] += b[j] * (tzz[j + 1] - tzz[j]) + b[j] * (txzRight[j] - txz[j]);
    }
}

void Elastic2D_Thread::step1_surface()
{
    const int32_t s = m_surface;
    for (int32_t i = m_first + 1; i < interiorEnd(); i += m_stride) {
        m_temp[i][s] = m_vx[i][s + 1] + m_vz[i][s] + m_vz[i - 1][s];
        const double lm = m_lm[i][s];
        const double r = lm / (2.0 * m_mu[i][s] + lm);
        m_vz[i][s - 1] = m_vz[i][s + 1]
            + r * ((m_vx[i + 1][s] - m_vx[i][s]) + (m_vx[i + 1][s + 1] - m_vx[i][s + 1]));
    }
}

void Elastic2D_Thread::step2()
{
    const int32_t s = m_surface;
    for (int32_t i = m_first + 1; i < interiorEnd(); i += m_stride)
        m_vx[i][s] = m_temp[i][s];
}

void Elastic2D_Thread::stressesColumn(int32_t i, double vxRightSurface)
{
    const int32_t s = m_surface;
    const double c = m_c;
    const double* vx = m_vx[i];
    const double* vxRight = m_vx[i + 1];
    const double* vz = m_vz[i];
    const double* vzLeft = m_vz[i - 1];
    const double* lm = m_lm[i];
    const double* mu = m_mu[i];
    double* txx = m_txx[i];
    double* tzz = m_tzz[i];
    double* txz = m_txz[i];
    const auto normal = [&](int32_t j, double right) {
        const double p = lm[j] + 2.0 * mu[j];
        const double a = right - vx[j];
        const double e = vz[j] - vz[j - 1];
        txx[j] += c * p * a + c * lm[j] * e;
        tzz[j] += c * lm[j] * a + c * p * e;
    };
    if (s < m_nz - 1)
        normal(s, vxRightSurface);
    for (int32_t j = s + 1; j < m_nz - 1; ++j)
        normal(j, vxRight[j]);
    for (int32_t j = s + 1; j < m_nz - 1; ++j)
        txz[j] += c * mu[j] * (vx[j + 1] - vx[j]) + c * mu[j] * (vz[j] - vzLeft[j]);
    txx[s] = 0;
    txz[s] = 0;
    tzz[s] = -tzz[s + 1];
}

void Elastic2D_Thread::step3_stresses()
{
    for (int32_t i = m_first + 1; i < interiorEnd(); i += m_stride)
        stressesColumn(i, m_vx[i + 1][m_surface]);
}

void Elastic2D_Thread::step2_stresses()
{
    const int32_t s = m_surface;
    for (int32_t i = m_first + 1; i < interiorEnd(); i += m_stride) {
        m_vx[i][s] = m_temp[i][s];
        // The right neighbour's surface value after its own pass 5, which another worker may not
        // have made yet: that is its temp value, or the value itself on the last column, which
        // pass 5 leaves alone.
        stressesColumn(i, i + 1 < m_nx - 1 ? m_temp[i + 1][s] : m_vx[i + 1][s]);
        // Where the taper is 1 the velocities are already what the taper leaves: their part of
        // pass 8 is done here, while the column is in cache.
        if (m_taperOnes) {
            const std::array<int32_t, 2> ones = (*m_taperOnes)[size_t(i)];
            addSums(i, ones[0], ones[1]);
        }
    }
}

void Elastic2D_Thread::addSums(int32_t i, int32_t from, int32_t to)
{
    double* sumVx = m_sum_vx[i];
    double* sumVz = m_sum_vz[i];
    const double* vx = m_vx[i];
    const double* vz = m_vz[i];
    for (int32_t j = from; j < to; ++j) {
        sumVx[j] += vx[j];
        sumVz[j] += vz[j];
    }
}

void Elastic2D_Thread::taperColumns(bool afterStep2Stresses)
{
    for (int32_t i = m_first; i < std::min(m_nx, m_end); i += m_stride) {
        const double* taper = m_taper[i];
        const std::array<int32_t, 2> ones = m_taperOnes ? (*m_taperOnes)[size_t(i)] : std::array<int32_t, 2>{0, 0};
        double* fields[] = {m_vx[i], m_vz[i], m_txx[i], m_tzz[i], m_txz[i]};
        for (double* f : fields) {
            for (int32_t j = 0; j < ones[0]; ++j)
                f[j] *= taper[j];
            for (int32_t j = ones[1]; j < m_nz; ++j)
                f[j] *= taper[j];
        }
        // step2_stresses summed the rows where the taper is 1 on the interior columns.
        if (afterStep2Stresses && i >= 1 && i < m_nx - 1) {
            addSums(i, 0, ones[0]);
            addSums(i, ones[1], m_nz);
        } else {
            addSums(i, 0, m_nz);
        }
    }
}

void Elastic2D_Thread::step3_taper()
{
    taperColumns(false);
}

void Elastic2D_Thread::step3_taper_rest()
{
    taperColumns(true);
}

} // namespace Velmora
