#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class AANS_Profile;
class Array_Float_1D;
class Array_Float_2D;
class Array_I32_1D;
class Gather;

// A scalar wave propagated through a vertical section of an AANS model, to set the model's
// waveforms beside field data. Grids are indexed (x node, z node), z downward from m_maximumZ,
// with m_buffer nodes of damping buffer on every side. Storage is kept between builds of the
// same size. Single-threaded: one window owns it.
class FWI_Profile {
public:
    FWI_Profile();

    // ---- building -------------------------------------------------------------------------------
    void buildProfile_AANS(const std::shared_ptr<AANS_Profile>& profile, int32_t refinement, int32_t buffer);
    // Flat layers below a flat surface at the model's top; the last thickness is not used.
    void synthetic(const std::vector<double>& thicknesses, const std::vector<double>& velocities);

    // ---- propagation ----------------------------------------------------------------------------
    void wave_reset();
    void wave_propagate(float duration);
    void wave_step();
    void updateSeismic();
    // The surface recording as a gather; the first argument has no effect.
    std::shared_ptr<Gather> gather(double first, double spacing, float intervalMs);

    // ---- named arrays, made on first use ------------------------------------------------------
    std::shared_ptr<Array_Float_2D> array_f2d_get(const std::string& name);
    std::shared_ptr<Array_Float_1D> array_f1d_get(const std::string& name);
    std::shared_ptr<Array_I32_1D> array_i1d_get(const std::string& name);

    // ---- buffers ------------------------------------------------------------------------------
    void extrapolateIntoBufferZone_f2d(const std::shared_ptr<Array_Float_2D>& array);
    void extrapolateIntoBufferZone_f1d(const std::shared_ptr<Array_Float_1D>& array);
    void extrapolateIntoBufferZone_i1d(const std::shared_ptr<Array_I32_1D>& array);
    void extrapolate_f2d(const std::shared_ptr<Array_Float_2D>& array, int32_t x, int32_t z, int32_t sx, int32_t sz);
    void applyTaper(const std::shared_ptr<Array_Float_2D>& array);
    void applyTaper(const std::shared_ptr<Array_Float_2D>& array, int32_t x, int32_t z, int32_t sx, int32_t sz);
    void setAir(const std::shared_ptr<Array_Float_2D>& array);
    void filter_time_threepoint(const std::shared_ptr<Array_Float_2D>& array);

    // ---- state (in this order) ----------------------------------------------------------------
    bool m_valid = false;
    std::shared_ptr<AANS_Profile> m_profile;
    int32_t m_refinement = 0;
    float m_minimumZ = 0;
    float m_maximumZ = 0;
    float m_size = 0;
    int32_t m_numNodesZ_model = 0;
    int32_t m_numNodesX_model = 0;
    int32_t m_numNodesX_withbuffer = 0;
    int32_t m_numNodesZ_withbuffer = 0;
    int32_t m_numNodesZ_alloc = 0;
    int32_t m_numNodesX_alloc = 0;
    int32_t m_modelIndex_minx = 0;
    int32_t m_modelIndex_maxx = 0;
    int32_t m_modelIndex_minz = 0;
    int32_t m_modelIndex_maxz = 0;
    int32_t m_buffer = 0;
    std::shared_ptr<Array_Float_1D> m_taperWeights;
    int32_t m_currentSampleIndex = 0;
    float m_currentTime = 0;
    // The window's defaults, so that the first reset has a time step.
    float m_frequency = 10;
    float m_dt = 0.001f;
    int32_t m_sampleCapacity = 5000;
    std::shared_ptr<Array_Float_2D> m_seismic;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> m_arrays_f2d;
    std::map<std::string, std::shared_ptr<Array_Float_1D>> m_arrays_f1d;
    std::map<std::string, std::shared_ptr<Array_I32_1D>> m_arrays_i1d;

private:
    // The runs of m_buffer nodes that leave the model: up and down from its top and bottom
    // nodes, then left and right from its side columns along every row.
    void forEachBufferRun(const std::function<void(int32_t x, int32_t z, int32_t sx, int32_t sz)>& run) const;
    // False when no model node has a usable slowness.
    bool fillVelocity();
    // The surface node of column x, held inside the grid.
    int32_t surfaceIndex(const std::shared_ptr<Array_I32_1D>& index, int32_t x) const;
};

} // namespace Velmora
