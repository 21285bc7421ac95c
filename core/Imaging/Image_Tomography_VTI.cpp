/*
 * Cuts blocks of slowness, delta and epsilon out of the disk volumes around a location and samples
 * profiles on them. prep_arrays finds the window the profiles' connectors span and loads blocks
 * when the current ones don't cover it, handOver passes sizes and raw column pointers to the
 * active profiles, and profile_populate then samples these in parallel. The blocks stay in memory
 * between calls, so nearby locations need no new read. The mutex has to be recursive, because the
 * populate methods call prep_arrays while already holding it.
 */
#include "Imaging/Image_Tomography_VTI.h"

#include "Imaging/ImagingPrint.h"
#include "Imaging/Image_Velocity_Manager.h"
#include "Imaging/Profile_VTI.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Disk/Partial3D_Disk.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

const char* const kSource = "Imaging/image_tomography_vti";
const char* const kFirst = "Image_Tomography_VTI::prep_arrays (m_slowness.get() == nullptr)";

} // namespace

Image_Tomography_VTI::Image_Tomography_VTI(const std::shared_ptr<Image_Velocity_Manager>& manager, int)
    : m_weights(Array_Double_1D::instance(1))
    , m_manager(manager)
    , m_grid(std::make_shared<Grid3D>())
{
    // The initializers have already put a one-element weight array and a default grid in place, so
    // those members are not null even when construction stops here.
    if (!manager) {
        Errors::handle("null manager", __LINE__, kSource);
        return;
    }
    m_grid = manager->m_grid->clone();
    m_binSize = m_grid->m_binSizeInline;
    m_diskVelocity = manager->data_disk("Velocity");
    // Missing anisotropy volumes are created with zeros on the velocity's columns. Zero epsilon
    // and delta describe an isotropic medium, so such a project works from velocity alone.
    m_diskEpsilon = manager->data_disk_clone("VTI_Epsilon", "Velocity", 0.0f);
    m_diskDelta = manager->data_disk_clone("VTI_Delta", "Velocity", 0.0f);
    if (!m_diskVelocity || !m_diskVelocity->m_valid) {
        Errors::handle("no velocity volume", __LINE__, kSource);
        return;
    }
    m_inlines = m_diskVelocity->m_length1;
    m_crosslines = m_diskVelocity->m_length2;
    m_depth = m_diskVelocity->m_length3;
    // The valid map is copied into an array of this object, whose row pointers are later given to
    // the profiles.
    m_coverage = Array_Bool_2D::instance(m_inlines, m_crosslines);
    for (int32_t i = 0; i < m_inlines; ++i)
        std::copy_n(m_diskVelocity->m_valid->m_data[i], m_crosslines, m_coverage->m_data[i]);
    m_coverageRows = m_coverage->m_data;
}

Image_Tomography_VTI::~Image_Tomography_VTI() = default;

// Reads the three blocks for one window, both ends included. They are held in locals until all
// have arrived, so a failed read leaves the previous three in place and the members never mix
// windows. The numbered flag only adds progress prints.
bool Image_Tomography_VTI::loadBlocks(int32_t i0, int32_t i1, int32_t j0, int32_t j1, bool numbered)
{
    if (!m_diskVelocity || !m_diskDelta || !m_diskEpsilon)
        return false;
    auto slowness = m_diskVelocity->chunk(i0, i1, j0, j1);
    if (numbered)
        imaging_print(kFirst, " 2");
    auto delta = m_diskDelta->chunk(i0, i1, j0, j1);
    if (numbered)
        imaging_print(kFirst, " 3");
    auto epsilon = m_diskEpsilon->chunk(i0, i1, j0, j1);
    if (numbered)
        imaging_print(kFirst, " 4");
    if (!slowness || !delta || !epsilon)
        return false;
    // The disk holds velocity, so each freshly read block is converted once, before it becomes
    // m_slowness. Converting a block that is being reused would turn it back.
    slowness->conversion_SlownessVel();
    if (numbered)
        imaging_print(kFirst, " 5");
    m_slowness = slowness;
    m_delta = delta;
    m_epsilon = epsilon;
    return true;
}

bool Image_Tomography_VTI::prep_arrays(int inlineNumber, int crosslineNumber,
                                       std::vector<std::shared_ptr<Profile_VTI>>& profiles)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ElapsedTimer timer;
    m_inlineNumber = inlineNumber;
    m_crosslineNumber = crosslineNumber;
    // Connector positions are offsets from this zero-based origin. Inline 210 with m_inlineMin =
    // 200 gives origin 10, and a connector with m_i0 = -2 then starts at index 8.
    m_originInline = inlineNumber - m_grid->m_inlineMin;
    m_originCrossline = crosslineNumber - m_grid->m_crosslineMin;

    int32_t iMin = 1000000000, iMax = 0, jMin = 1000000000, jMax = 0;
    for (const auto& p : profiles) {
        if (!p)
            continue;
        for (const auto& c : p->m_connectors) {
            for (int32_t i : {m_originInline + c->m_i0, m_originInline + c->m_i1}) {
                iMin = std::min(iMin, i);
                iMax = std::max(iMax, i);
            }
            for (int32_t j : {m_originCrossline + c->m_j0, m_originCrossline + c->m_j1}) {
                jMin = std::min(jMin, j);
                jMax = std::max(jMax, j);
            }
        }
    }
    // Without any connector iMin keeps its huge start value and the test fails. It also fails when
    // the window has no width in one direction, for example iMin = iMax = 10.
    if (!(iMin < iMax && jMin < jMax) || !m_diskVelocity)
        return false;
    // The window grows by Margin on each side and is then clipped to the volume, so at the edges
    // the margin is cut short.
    const int32_t i0 = std::max(0, iMin - Margin);
    const int32_t i1 = std::min(m_inlines - 1, iMax + Margin);
    const int32_t j0 = std::max(0, jMin - Margin);
    const int32_t j1 = std::min(m_crosslines - 1, jMax + Margin);

    if (!m_slowness) {
        imaging_print(kFirst, " 1");
        if (!loadBlocks(i0, i1, j0, j1, true))
            return false;
    }
    // The profiles' own extent decides, not the wanted window with its margin: the margin exists
    // so that nearby locations reuse the block.
    const int32_t pi0 = std::max(0, iMin);
    const int32_t pi1 = std::min(m_inlines - 1, iMax);
    const int32_t pj0 = std::max(0, jMin);
    const int32_t pj1 = std::min(m_crosslines - 1, jMax);
    // A block holding inlines 0 to 60 serves profiles spanning 20 to 40 without a read, whereas a
    // span of 50 to 70 needs a new one. Crosslines must fit as well.
    const bool need = !(pi0 >= m_slowness->m_block_i0 && pi1 <= m_slowness->m_block_i1
                        && pj0 >= m_slowness->m_block_j0 && pj1 <= m_slowness->m_block_j1);
    imaging_print("Image_Tomography_VTI::prep_arrays need_new_chunks ", need ? 1 : 0);
    if (need) {
        imaging_print("Image_Tomography_VTI::prep_arrays need_new_chunks ", 1);
        if (!loadBlocks(i0, i1, j0, j1, false))
            return false;
    }
    // Taken again on every successful call, since a load replaces the blocks these pointers lead
    // into. Pointers already given to profiles hold only until the next load, so profiles must be
    // handed over again after it.
    m_columnsSlowness = m_slowness->m_pData;
    m_columnsDelta = m_delta->m_pData;
    m_columnsEpsilon = m_epsilon->m_pData;
    imaging_print("Image_Tomography_VTI::prep_arrays need_new_chunks ", need ? 1 : 0);
    timer.milli("Image_Tomography_VTI::prep_arrays");
    return true;
}

std::vector<std::shared_ptr<Profile_VTI>> Image_Tomography_VTI::handOver(
    std::vector<std::shared_ptr<Profile_VTI>>& profiles)
{
    std::vector<std::shared_ptr<Profile_VTI>> active;
    for (const auto& p : profiles) {
        // A null entry is reported and then skipped, so it does not stop the remaining profiles.
        Errors::ok(p != nullptr, "bad p", __LINE__, kSource);
        if (!p || !p->m_active)
            continue;
        p->m_verbose = false;
        // These are the sizes of the whole volume, not of the loaded block, in line with the
        // origin, which is also an index into the whole volume.
        p->m_sourceInlines = m_inlines;
        p->m_sourceCrosslines = m_crosslines;
        p->m_sourceDepth = m_depth;
        p->m_coverage = m_coverageRows;
        p->m_columnsSlowness = m_columnsSlowness;
        p->m_columnsDelta = m_columnsDelta;
        p->m_columnsEpsilon = m_columnsEpsilon;
        p->m_originInline = m_originInline;
        p->m_originCrossline = m_originCrossline;
        active.push_back(p);
    }
    return active;
}

void Image_Tomography_VTI::profile_populate_prep(int inlineNumber, int crosslineNumber,
                                                 std::vector<std::shared_ptr<Profile_VTI>>& profiles)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Profiles are equipped here but not sampled. When prep_arrays returns false they keep
    // whatever they held before.
    if (prep_arrays(inlineNumber, crosslineNumber, profiles))
        handOver(profiles);
}

void Image_Tomography_VTI::profile_populate(int inlineNumber, int crosslineNumber,
                                            std::vector<std::shared_ptr<Profile_VTI>>& profiles)
{
    // Held through the parallel run as well, so that another thread's prep_arrays cannot replace
    // the blocks while the workers read them through raw pointers.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ElapsedTimer timer;
    if (!prep_arrays(inlineNumber, crosslineNumber, profiles))
        return;
    auto active = handOver(profiles);
    imaging_print("Image_Tomography_VTI::profile_populate   ");
    // Each profile is sampled by one worker and writes only itself: the result is the same for
    // any number of workers.
    BoundedRunner::run(static_cast<int32_t>(active.size()),
                       [&active](int32_t n) { active[static_cast<size_t>(n)]->populate(); });
    imaging_print("Image_Tomography_VTI::profile_populate  after ");
    timer.milli("Image_Tomography_VTI::profile_populate");
}

// Fills a table of bell-shaped weights by vertical index distance, falling from 1 at k = 0. It has
// two entries per depth sample, and at least one when there is no volume.
void Image_Tomography_VTI::generate_weight_delta_index_z()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Without a manager the interval is 0, which makes every x zero and every weight 1.
    const double dz = m_manager ? m_manager->m_sampleInterval : 0;
    const int32_t n = std::max(1, 2 * m_depth);
    m_weights = Array_Double_1D::instance(static_cast<uint64_t>(n));
    m_weights->confirm_length(static_cast<uint64_t>(n));
    for (int32_t k = 0; k < n; ++k) {
        const double x = k * dz / 500;
        // With dz = 10, k = 50 gives x = 1 and a weight of about 0.37. At k = 200, x = 4 and the
        // exponential is near 1e-7, so the floor of 1e-4 applies and distant entries never reach
        // zero.
        const double w = std::max(1e-4, std::exp(-x * x));
        m_weights->m_data[k] = w;
        if (k % 3 == 0)
            imaging_print("generate_weight_delta_index_z ", " ", k, " ", x, " ", w, " ", dz != 0 ? 500 / dz : 0.0);
    }
}

void Image_Tomography_VTI::update_statistics(const std::shared_ptr<Profile_VTI>&, float, float, bool)
{
}

void Image_Tomography_VTI::update_statistics_depth(int, int, float, float, float)
{
}

} // namespace Velmora
