#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Grid3D;
class Image_Velocity_Manager;
class Partial3D_Float;

// A layer form of the VTI workspace: a stack of horizontal boundaries over a main volume and a
// one-step ray from a boundary towards the surface. Its grid, volumes, layer thickness and
// bottom depth are members that the owner sets before prep; the manager passed in is not kept.
class Image_Tomography_Layer_VTI {
public:
    // One boundary between layers and what the last ray from it found.
    class Boundary {
    public:
        int32_t m_k = 0;
        double m_depth = 0;
        double m_fromBottom = 0;
        double m_x = 0;
        double m_y = 0;
        int32_t m_startInline = 0;
        int32_t m_startCrossline = 0;
        int32_t m_reachedInline = 0;
        int32_t m_reachedCrossline = 0;
        bool m_used = false;
        double m_pathLength = 0;
        double m_angle = 0;
    };

    explicit Image_Tomography_Layer_VTI(const std::shared_ptr<Image_Velocity_Manager>& manager);
    ~Image_Tomography_Layer_VTI();

    Image_Tomography_Layer_VTI(const Image_Tomography_Layer_VTI&) = delete;
    Image_Tomography_Layer_VTI& operator=(const Image_Tomography_Layer_VTI&) = delete;

    // Sizes, coverage and boundaries from the main volume; the companions get a zero column
    // wherever the main volume has one and they lack it.
    void prep();
    bool shoot_ray_back_to_surface(int inlineNumber, int crosslineNumber, int depthIndex, double angle,
                                   double azimuth);

    std::recursive_mutex m_mutex;
    std::shared_ptr<Grid3D> m_grid;
    double m_binSize = 0;
    double m_thickness = 0;
    double m_bottomDepth = 0;
    double m_topDepth = 0;
    int32_t m_inlines = 0;
    int32_t m_crosslines = 0;
    int32_t m_depth = 0;
    std::shared_ptr<Array_Bool_2D> m_coverage;
    bool** m_coverageRows = nullptr;
    std::shared_ptr<Partial3D_Float> m_main;
    std::shared_ptr<Partial3D_Float> m_companionA;
    std::shared_ptr<Partial3D_Float> m_companionB;
    float*** m_columnsMain = nullptr;
    float*** m_columnsA = nullptr;
    float*** m_columnsB = nullptr;
    std::shared_ptr<Partial3D_Float> m_mainCopy;
    float*** m_columnsCopy = nullptr;
    std::vector<std::shared_ptr<Boundary>> m_boundaries;
};

} // namespace Velmora
