#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Model_Base;
class Partial3D_Float;

// Writes the interpolated anisotropy planes of a range of layers into the depth samples of the
// model's azimuth and percent volumes. Several run at once on one model, each on its own layers;
// the job sets the members before starting the thread.
class Anisotropy_Interpolator_Thread {
public:
    Anisotropy_Interpolator_Thread();

    // Layers 0 to 2 are never written; only allocated columns receive samples. A null model or
    // volume, or volumes of different first two sizes, are refused with one report.
    void run();

    Model_Base* m_model = nullptr;
    int32_t m_firstLayer = 0;
    int32_t m_layerCount = 0;
    std::shared_ptr<Partial3D_Float> m_azimuthVolume;
    std::shared_ptr<Partial3D_Float> m_percentVolume;
};

} // namespace Velmora
