/*
 * Fills a range of depth samples in two volumes, one layer at a time. For each layer the model
 * computes an azimuth and a magnitude plane into two buffers local to run(), which are then copied
 * into the columns, and a progress line is printed. The model is held by a raw pointer, so it must
 * outlive run().
 */
#include "Refraction/Anisotropy_Interpolator_Thread.h"

#include "Refraction/Model_Base.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <algorithm>
#include <chrono>
#include <sstream>

namespace Velmora {

Anisotropy_Interpolator_Thread::Anisotropy_Interpolator_Thread() = default;

void Anisotropy_Interpolator_Thread::run()
{
    if (!m_model || !m_azimuthVolume || !m_percentVolume) {
        Errors::handle("Anisotropy_Interpolator_Thread: null model or volume", __LINE__, "Refraction/model_base");
        return;
    }
    const int32_t nx = m_azimuthVolume->size1();
    const int32_t ny = m_azimuthVolume->size2();
    // The planes are read at every column of both volumes: their cells must match.
    if (m_percentVolume->size1() != nx || m_percentVolume->size2() != ny) {
        Errors::handle("Anisotropy_Interpolator_Thread: volume sizes differ", __LINE__, "Refraction/model_base");
        return;
    }
    // One pair of planes serves all layers of this call, so each layer must be copied out before
    // the next is computed.
    auto azimuthPlane = Array_Float_2D::instance(nx, ny);
    auto magnitudePlane = Array_Float_2D::instance(nx, ny);
    // Bounded by both volumes' depth, so no sample is written past a column's end.
    const int32_t last = std::min({m_firstLayer + m_layerCount - 1, m_percentVolume->size3() - 1,
                                   m_azimuthVolume->size3() - 1});
    // With first layer 0, count 10 and depths of 8, last is 7 and samples 3 to 7 are written. With
    // count 2, last is 1 and the loop does not run.
    const int32_t first = std::max(m_firstLayer, 3);
    const auto start = std::chrono::steady_clock::now();
    for (int32_t iz = first; iz <= last; ++iz) {
        m_model->anisotropy_compute_interpolate(iz, 1, 5, azimuthPlane, magnitudePlane);
        for (int32_t i = 0; i < nx; ++i) {
            for (int32_t j = 0; j < ny; ++j) {
                // Each volume is tested by itself, as a column may be allocated in one and not in
                // the other.
                if (m_azimuthVolume->valid(i, j))
                    m_azimuthVolume->get(i, j)[iz] = azimuthPlane->m_data[i][j];
                if (m_percentVolume->valid(i, j))
                    m_percentVolume->get(i, j)[iz] = magnitudePlane->m_data[i][j];
            }
        }
        // Time since the loop began, not the time of this layer alone.
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        std::ostringstream line;
        line << " Anisotropy_Interpolator_Thread::run() " << " iz " << iz << " of " << m_azimuthVolume->size3()
             << " time " << ms;
        Errors::printLine(line.str());
    }
}

} // namespace Velmora
