/*
 * Replaces the values of one node level on the chosen side of a polygon with values gap-filled
 * from the other side. run() fetches the array and builds a private grid under the model's mutex,
 * then works without the lock in two passes. The first pass sorts the nodes by side and gathers
 * the kept ones; the second writes the filled result back. The side found in the first pass is
 * stored and reused, so both passes agree on nodes at the polygon's edge.
 */
#include "VNS/VNS_PolygonEditThread.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Geometry/Polygon.h"
#include "VNS/TomoVNS.h"

#include <algorithm>
#include <iostream>
#include <mutex>
#include <sstream>

namespace Velmora {

namespace {

// One whole line at a time, so that the lines of workers running side by side do not mix.
void printLine(const std::ostringstream& line)
{
    std::cout << line.str() + "\n" << std::flush;
}

} // namespace

// The model is held by plain pointer, so it must outlive run(); the polygon is shared.
VNS_PolygonEditThread::VNS_PolygonEditThread(int32_t level, TomoVNS* model, const std::string& name, bool inside,
                                             bool outside, const std::shared_ptr<Polygon>& polygon)
    : m_model(model)
    , m_name(name)
    , m_level(level)
    , m_inside(inside)
    , m_outside(outside)
    , m_polygon(polygon)
{
}

void VNS_PolygonEditThread::run()
{
    // Reset before the early returns, so a run that does nothing reports zero edits.
    m_updateCount = 0;
    if (!m_model || !m_model->m_modelGrid || !m_polygon)
        return;
    const int32_t L = m_level;
    std::shared_ptr<Partial3D_Float> array;
    std::shared_ptr<ModelGrid> grid;
    {
        std::lock_guard<std::recursive_mutex> lock(m_model->m_mutex);
        array = m_model->threeD_Get(m_name);
        // A private grid: its conversions and look-ups keep state in the object.
        auto buffer = Buffer::instance(1000);
        m_model->m_modelGrid->serialize(buffer);
        // Writing moved the position forward; the grid's constructor reads from it, so it goes
        // back to the start.
        buffer->m_position = 0;
        grid = std::make_shared<ModelGrid>(buffer);
    }
    {
        std::ostringstream line;
        line << "VNS_PolygonEditThread::run " << " name " << m_name << " inside " << m_inside << " outside "
             << m_outside << " z " << L;
        printLine(line);
    }
    const auto mask = grid->arrayBool2D_get("RayPath_Coverage", false);
    const int32_t gridX = grid->m_nodeCountX;
    const int32_t gridY = grid->m_nodeCountY;
    // The smallest of the three sizes keeps each index valid in grid, array and mask alike.
    const int32_t nx = std::min({gridX, array->m_length1, mask->m_length1});
    const int32_t ny = std::min({gridY, array->m_length2, mask->m_length2});
    if (L < 0 || L >= array->m_length3 || nx <= 0 || ny <= 0)
        return;

    Interpolator_EmptyGrid gather(gridX, gridY);
    gather.clear();
    // Which side of the polygon each node lies on, kept for the edit pass.
    auto insideMask = Array_Bool_2D::instance(nx, ny);
    int64_t count = 0;
    int32_t printed = 0;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            const float* c = array->m_pData[i][j];
            if (!mask->get(i, j) || !c)
                continue;
            const double x = grid->nodeX(i, j);
            const double y = grid->nodeY(i, j);
            const bool in = m_polygon->contains(x, y);
            insideMask->m_data[i][j] = in;
            // Gathers the side that is kept: with only m_inside set, nodes outside the polygon
            // feed the fill and nodes inside are rewritten. With both flags set, a node is
            // gathered and rewritten whichever side it lies on; with neither, nothing is.
            if ((in && m_outside) || (!in && m_inside)) {
                gather.add(i, j, c[L], 1.0f);
                ++count;
                if (!in && L == 0 && printed < 20) {
                    ++printed;
                    std::ostringstream line;
                    line << " x " << i << " y " << j << " xc " << x << " yc " << y;
                    printLine(line);
                }
            }
        }
    {
        std::ostringstream line;
        line << "VNS_PolygonEditThread::run " << " prep count " << count << " z " << L;
        printLine(line);
    }
    // Without a gathered node there is nothing to fill from, and the level stays as it was.
    if (count > 0) {
        auto filled = gather.finish(10, false);
        if (filled->m_length1 >= nx && filled->m_length2 >= ny)
            for (int32_t i = 0; i < nx; ++i)
                for (int32_t j = 0; j < ny; ++j) {
                    float* c = array->m_pData[i][j];
                    if (!mask->get(i, j) || !c)
                        continue;
                    const bool in = insideMask->m_data[i][j];
                    if ((in && m_inside) || (!in && m_outside)) {
                        c[L] = filled->get(i, j, 3);
                        ++m_updateCount;
                    }
                }
    }
    std::ostringstream line;
    line << "VNS_PolygonEditThread::run " << " update count " << m_updateCount << " z " << L;
    printLine(line);
}

} // namespace Velmora
