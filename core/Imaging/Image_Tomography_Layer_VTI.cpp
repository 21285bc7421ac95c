/*
 * Lays equally spaced horizontal boundaries over a main volume and works out a short ray step from
 * one of them. The owner sets the main volume, thickness and bottom depth, then calls prep, which
 * derives the sizes, coverage and boundaries that shoot_ray_back_to_surface reads. Indices count
 * upwards from the bottom, so a larger index means a smaller depth. Both methods hold m_mutex, and
 * the result of a ray is left in its boundary, where the next ray from there overwrites it.
 */
#include "Imaging/Image_Tomography_Layer_VTI.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <cmath>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "Imaging/image_tomography_layer_vti";

} // namespace

Image_Tomography_Layer_VTI::Image_Tomography_Layer_VTI(const std::shared_ptr<Image_Velocity_Manager>&)
    : m_grid(std::make_shared<Grid3D>())
{
}

Image_Tomography_Layer_VTI::~Image_Tomography_Layer_VTI() = default;

void Image_Tomography_Layer_VTI::prep()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_main || !m_grid) {
        Errors::handle("no main volume", __LINE__, kSource);
        return;
    }
    m_inlines = m_main->size1();
    m_crosslines = m_main->size2();
    m_depth = m_main->size3();
    m_topDepth = m_bottomDepth - (m_depth - 1) * m_thickness;
    m_binSize = m_grid->m_binSizeInline;
    // Companions the owner has already set are kept with their values; only absent ones are
    // created here.
    if (!m_companionA)
        m_companionA = Partial3D_Float::instance(m_inlines, m_crosslines, m_depth);
    if (!m_companionB)
        m_companionB = Partial3D_Float::instance(m_inlines, m_crosslines, m_depth);
    m_coverage = Array_Bool_2D::instance(m_inlines, m_crosslines);
    const std::vector<float> zeros(static_cast<size_t>(m_depth), 0.0f);
    for (int32_t i = 0; i < m_inlines; ++i)
        for (int32_t j = 0; j < m_crosslines; ++j) {
            const bool covered = m_main->valid(i, j);
            m_coverage->m_data[i][j] = covered;
            if (!covered)
                continue;
            for (const auto& companion : {m_companionA, m_companionB})
                if (!companion->valid(i, j))
                    companion->insert(i, j, zeros.data());
        }
    // A borrowed view of the rows, good only while m_coverage holds this array; another prep
    // replaces both.
    m_coverageRows = m_coverage->m_data;
    m_boundaries.clear();
    for (int32_t k = 0; k <= m_depth; ++k) {
        auto b = std::make_shared<Boundary>();
        b->m_k = k;
        // Boundaries sit half a layer off the layer depths. With bottom 1000 and thickness 10, k =
        // 0 lies at 995 and k = 1 at 985.
        b->m_depth = m_bottomDepth - (k + 0.5) * m_thickness;
        b->m_fromBottom = m_bottomDepth - b->m_depth;
        m_boundaries.push_back(b);
    }
    m_mainCopy = m_main->clone();
    // These raw column pointers belong to the volumes above, so exchanging a volume calls for prep
    // again before they are used.
    m_columnsMain = m_main->m_pData;
    m_columnsA = m_companionA->m_pData;
    m_columnsB = m_companionB->m_pData;
    m_columnsCopy = m_mainCopy->m_pData;
}

bool Image_Tomography_Layer_VTI::shoot_ray_back_to_surface(int inlineNumber, int crosslineNumber, int depthIndex,
                                                           double angle, double azimuth)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Before prep m_depth is 0, so every index is turned down here.
    if (depthIndex < 1 || depthIndex >= m_depth || static_cast<size_t>(depthIndex) > m_boundaries.size())
        return false;
    Boundary& b = *m_boundaries[static_cast<size_t>(depthIndex - 1)];
    b.m_used = true;
    // This comes to half a layer: with bottom 1000, thickness 10 and depthIndex 3, the boundary is
    // at 975 and the layer at 970, so d = 5. The angle is taken from the vertical, so 45 degrees
    // moves the ray 5 sideways over a path of about 7.07.
    const double d = b.m_depth - (m_bottomDepth - depthIndex * m_thickness);
    const double h = std::tan(angle) * d;
    const double dx = std::cos(azimuth) * h;
    const double dy = std::sin(azimuth) * h;
    const double x = m_grid->worldX(inlineNumber, crosslineNumber);
    const double y = m_grid->worldY(inlineNumber, crosslineNumber);
    b.m_x = x + dx;
    b.m_y = y + dy;
    b.m_pathLength = std::sqrt(dx * dx + dy * dy + d * d);
    // Widened to 64 bits so that the subtraction cannot overflow for extreme line numbers before
    // the range test.
    const int64_t i = int64_t(inlineNumber) - m_grid->m_inlineMin;
    const int64_t j = int64_t(crosslineNumber) - m_grid->m_crosslineMin;
    if (i < 0 || j < 0 || i >= m_inlines || j >= m_crosslines || !m_coverage || !m_coverage->m_data[i][j])
        return false;
    b.m_startInline = b.m_reachedInline = inlineNumber;
    b.m_startCrossline = b.m_reachedCrossline = crosslineNumber;
    b.m_x = x;
    b.m_y = y;
    b.m_angle = angle;
    return true;
}

} // namespace Velmora
