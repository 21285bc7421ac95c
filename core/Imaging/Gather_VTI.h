#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Gather;
class Grid3D;
class Image_Gather_Tools;
class Image_Math;
class Profile_VTI;
class Trace_VTI;

// Ray tracing for one common-image gather: for every trace, a ray along its azimuth and one
// along the opposite azimuth leave the image point at its reflection angle and are traced to
// the surface through pooled VTI profiles (sampled by Image_Tomography_VTI). fire writes the
// summed travel time, path length and reach into "RayPath_*" headers; test_residual feeds the
// residual-moveout picks and the rays to Image_Math. Threaded firing runs the profiles on the
// bounded workers, each on one thread, so the headers are the same for any number of workers.
class Gather_VTI {
public:
    Gather_VTI(double firstDepth, double cellSize, int32_t nz, int32_t nx, const std::shared_ptr<Grid3D>& grid);
    ~Gather_VTI();

    Gather_VTI(const Gather_VTI&) = delete;
    Gather_VTI& operator=(const Gather_VTI&) = delete;

    void prep_gather(const std::shared_ptr<Gather>& gather);
    // A free profile of the azimuth (within 1e-4 rad) from the pool, or a new one; marked active.
    std::shared_ptr<Profile_VTI> profile(double azimuth);
    void fire(int depthIndex, bool threaded);
    // Picks that are usable, kept and weighted above 0.01 with their rays; Image_Math's result.
    bool test_residual(const std::shared_ptr<Image_Gather_Tools>& tools, bool fixedVelocity, double velocity);
    uint64_t memory();

    double m_firstDepth = 0;
    double m_cellSize = 1;
    int32_t m_nx = 1;
    int32_t m_nz = 1;
    std::shared_ptr<Grid3D> m_grid;
    std::vector<std::shared_ptr<Profile_VTI>> m_profiles;
    std::vector<std::shared_ptr<Trace_VTI>> m_traces;
    std::shared_ptr<Gather> m_gather;
    std::shared_ptr<Image_Math> m_math;
};

} // namespace Velmora
