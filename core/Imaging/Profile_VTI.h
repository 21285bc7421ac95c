#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Float_2D;
class Grid3D;

// Where one horizontal step of a VTI section lies in the source grid: its offsets along the
// section and in world coordinates, and the two inline and two crossline offsets (from the
// section's origin bin) with their interpolation weights.
class Profile_VTI_Connector {
public:
    double m_distance = 0;
    double m_dx = 0;
    double m_dy = 0;
    int32_t m_i0 = 0;
    int32_t m_i1 = 0;
    double m_wi0 = 1;
    double m_wi1 = 0;
    int32_t m_j0 = 0;
    int32_t m_j1 = 0;
    double m_wj0 = 1;
    double m_wj1 = 0;
    bool m_usable = false;
};

// One cell a ray crossed: cell indexes, length and time in it, angle and velocities, and the
// entry and exit points in cell-local coordinates (origin at the centre, x away from the
// section's origin, z upwards).
class Profile_VTI_Segment {
public:
    int32_t m_ix = 0;
    int32_t m_iz = 0;
    double m_length = 0;
    double m_time = 0;
    double m_angle = 0;
    double m_velocity = 0;
    double m_v0 = 0;
    double m_delta = 0;
    double m_epsilon = 0;
    double m_entryX = 0;
    double m_entryZ = 0;
    double m_exitX = 0;
    double m_exitZ = 0;
};

// A vertical section of square cells cut from VTI volumes (vertical P velocity in m/s, Thomsen
// epsilon and delta) along one azimuth from an image location, and one ray traced through it
// from a depth back to the surface, bent at every cell face by Snell's law with the weak-
// anisotropy phase velocity. populate samples the source columns the owner described; fire
// traces the ray and allocates nothing. A profile is used by one thread at a time; profiles of
// one source may run in parallel, as they only read the source columns.
class Profile_VTI {
public:
    Profile_VTI(double azimuth, double firstDepth, double cellSize, int32_t nz, int32_t nx,
                const std::shared_ptr<Grid3D>& grid, bool flag);
    ~Profile_VTI();

    Profile_VTI(const Profile_VTI&) = delete;
    Profile_VTI& operator=(const Profile_VTI&) = delete;

    static std::shared_ptr<Profile_VTI> instance(double azimuth, double firstDepth, double cellSize, int32_t nz,
                                                 int32_t nx, const std::shared_ptr<Grid3D>& grid, bool flag);

    void compute_connections(double azimuth, const std::shared_ptr<Grid3D>& grid);
    // The named nx × nz array, made when missing (its values are not cleared).
    std::shared_ptr<Array_Float_2D> array_get(const std::string& name);
    bool array_exists(const std::string& name) const;
    // Samples "Velocity", "VTI_Epsilon" and "VTI_Delta" from the source description. A source
    // with more depth samples than nz cells is sampled over the first nz, with one report.
    void populate();
    // Traces the ray from the start depth and angle; results in the totals and flags.
    void fire();
    double velocity(int32_t row, int32_t col, double angle);
    bool find_next_intersection();
    bool prep_next_x();
    bool prep_next_z();
    uint64_t memory() const;

    // ---- geometry -----------------------------------------------------------------------------
    double m_azimuth = 0; // radians
    double m_cellSize = 1;
    double m_firstDepth = 0;
    int32_t m_nx = 1;
    int32_t m_nz = 1;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> m_arrays;
    std::vector<std::shared_ptr<Profile_VTI_Connector>> m_connectors;
    int32_t m_lastUsable = 0;
    float** m_rowVelocity = nullptr;
    float** m_rowEpsilon = nullptr;
    float** m_rowDelta = nullptr;
    bool m_leftSection = false;
    bool m_outsideDepth = false;

    // ---- source description, set by the owner before populate --------------------------------
    int32_t m_sourceInlines = 0;
    int32_t m_sourceCrosslines = 0;
    int32_t m_sourceDepth = 0;
    int32_t m_originInline = 0;
    int32_t m_originCrossline = 0;
    bool** m_coverage = nullptr;
    float*** m_columnsSlowness = nullptr; // ms/m
    float*** m_columnsDelta = nullptr;
    float*** m_columnsEpsilon = nullptr;

    // ---- the ray ------------------------------------------------------------------------------
    bool m_verbose = false;
    double m_startAngle = 0; // radians from the vertical
    double m_depthOffset = 0;
    bool m_active = false;
    bool m_done = false;
    std::vector<std::shared_ptr<Profile_VTI_Segment>> m_segments;
    Profile_VTI_Segment* m_segment = nullptr;
    int32_t m_segmentIndex = 0;
    int32_t m_maxStep = 0;
    bool m_exitSide = false;
    bool m_exitTop = false;
    double m_nextVelocity = 0;
    double m_nextAngle = 0;
    double m_totalTime = 0;   // ms
    double m_totalLength = 0; // unit of the cell size

private:
    void refreshRows();
    // Depth cells that hold source samples: the source's count, at most nz.
    int32_t depthCells() const;
    // The next cell's checks shared by both stepping directions.
    bool nextCellOk(int32_t ix, int32_t iz);
    bool m_reportedBad = false;
};

} // namespace Velmora
