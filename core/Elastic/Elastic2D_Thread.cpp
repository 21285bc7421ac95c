#include "Elastic/Elastic2D_Thread.h"

namespace Velmora {

void Elastic2D_Thread::step1_velocities()
{
    const int32_t s = m_surface;
    for (int32_t i = m_first + 1; i < m_nx - 1; i += m_stride) {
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
    for (int32_t i = m_first + 1; i < m_nx - 1; i += m_stride) {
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
    for (int32_t i = m_first + 1; i < m_nx - 1; i += m_stride)
        m_vx[i][s] = m_temp[i][s];
}

void Elastic2D_Thread::step3_stresses()
{
    const int32_t s = m_surface;
    const double c = m_c;
    for (int32_t i = m_first + 1; i < m_nx - 1; i += m_stride) {
        const double* vx = m_vx[i];
        const double* vxRight = m_vx[i + 1];
        const double* vz = m_vz[i];
        const double* vzLeft = m_vz[i - 1];
        const double* lm = m_lm[i];
        const double* mu = m_mu[i];
        double* txx = m_txx[i];
        double* tzz = m_tzz[i];
        double* txz = m_txz[i];
        for (int32_t j = s; j < m_nz - 1; ++j) {
            const double p = lm[j] + 2.0 * mu[j];
            const double a = vxRight[j] - vx[j];
            const double e = vz[j] - vz[j - 1];
            txx[j] += c * p * a + c * lm[j] * e;
            tzz[j] += c * lm[j] * a + c * p * e;
        }
        for (int32_t j = s + 1; j < m_nz - 1; ++j)
            txz[j] += c * mu[j] * (vx[j + 1] - vx[j]) + c * mu[j] * (vz[j] - vzLeft[j]);
        txx[s] = 0;
        txz[s] = 0;
        tzz[s] = -tzz[s + 1];
    }
}

void Elastic2D_Thread::step3_taper()
{
    for (int32_t i = m_first; i < m_nx; i += m_stride) {
        const double* taper = m_taper[i];
        double* fields[] = {m_vx[i], m_vz[i], m_txx[i], m_tzz[i], m_txz[i]};
        for (double* f : fields)
            for (int32_t j = 0; j < m_nz; ++j)
                f[j] *= taper[j];
        double* sumVx = m_sum_vx[i];
        double* sumVz = m_sum_vz[i];
        const double* vx = m_vx[i];
        const double* vz = m_vz[i];
        for (int32_t j = 0; j < m_nz; ++j) {
            sumVx[j] += vx[j];
            sumVz[j] += vz[j];
        }
    }
}

} // namespace Velmora
