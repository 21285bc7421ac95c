#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_1D;
class Grid3D;
class Image_Velocity_Manager;
class Partial3D_Disk;
class Partial3D_Float;
class Profile_VTI;

// The workspace between one velocity volume of an image project and its ray profiles: around an
// image location it keeps a block of "Velocity" (as slowness, ms/m), "VTI_Delta" and
// "VTI_Epsilon" in memory, with a margin of 50 lines so that nearby locations reuse it, and hands
// each active profile the column tables, sizes, coverage and origin it samples from. Every
// operation takes the recursive mutex; profile_populate samples the profiles on the bounded
// workers, each profile on one thread, and returns after all are done.
class Image_Tomography_VTI {
public:
    Image_Tomography_VTI(const std::shared_ptr<Image_Velocity_Manager>& manager, int flag);
    ~Image_Tomography_VTI();

    Image_Tomography_VTI(const Image_Tomography_VTI&) = delete;
    Image_Tomography_VTI& operator=(const Image_Tomography_VTI&) = delete;

    // Makes sure the loaded blocks cover every connector of every profile; false without
    // profiles, connectors or a velocity volume.
    bool prep_arrays(int inlineNumber, int crosslineNumber, std::vector<std::shared_ptr<Profile_VTI>>& profiles);
    void profile_populate_prep(int inlineNumber, int crosslineNumber,
                               std::vector<std::shared_ptr<Profile_VTI>>& profiles);
    void profile_populate(int inlineNumber, int crosslineNumber, std::vector<std::shared_ptr<Profile_VTI>>& profiles);
    void generate_weight_delta_index_z();
    // Kept for their callers; they do nothing.
    void update_statistics(const std::shared_ptr<Profile_VTI>& profile, float a, float b, bool flag);
    void update_statistics_depth(int a, int b, float c, float d, float e);

    std::recursive_mutex m_mutex;
    std::shared_ptr<Array_Double_1D> m_weights;
    std::shared_ptr<Image_Velocity_Manager> m_manager;
    std::shared_ptr<Grid3D> m_grid;
    double m_binSize = 0;
    int32_t m_inlines = 0;
    int32_t m_crosslines = 0;
    int32_t m_depth = 0;
    std::shared_ptr<Array_Bool_2D> m_coverage;
    bool** m_coverageRows = nullptr;
    std::shared_ptr<Partial3D_Disk> m_diskVelocity;
    std::shared_ptr<Partial3D_Disk> m_diskEpsilon;
    std::shared_ptr<Partial3D_Disk> m_diskDelta;
    std::shared_ptr<Partial3D_Float> m_slowness;
    std::shared_ptr<Partial3D_Float> m_delta;
    std::shared_ptr<Partial3D_Float> m_epsilon;
    float*** m_columnsSlowness = nullptr;
    float*** m_columnsDelta = nullptr;
    float*** m_columnsEpsilon = nullptr;
    int32_t m_inlineNumber = 0;
    int32_t m_crosslineNumber = 0;
    int32_t m_originInline = 0;
    int32_t m_originCrossline = 0;

    static constexpr int32_t Margin = 50;

private:
    // Loads the three blocks of the window and turns velocity into slowness; false when a
    // block cannot be made.
    bool loadBlocks(int32_t i0, int32_t i1, int32_t j0, int32_t j1, bool numbered);
    // The source description handed to every active profile; the active ones.
    std::vector<std::shared_ptr<Profile_VTI>> handOver(std::vector<std::shared_ptr<Profile_VTI>>& profiles);
};

} // namespace Velmora
