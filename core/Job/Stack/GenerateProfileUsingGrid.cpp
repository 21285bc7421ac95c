/*
 * Lays profiles along grid columns and rows at a regular node step, then fills them all in one
 * pass over the merge's gathers. The order matters: open supplies the grid and the collection
 * folder, newProfile adds each profile to the shared list, its bins are prepared, and only then
 * may gatherPass run, because it serves just the profiles listed by that time.
 */
#include "Job/Stack/GenerateProfileUsingGrid.h"

#include "Job/Stack/ProfileGeneration.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Grids/ModelGrid.h"
#include "Stack/Profile.h"

#include <algorithm>

namespace Velmora {

GenerateProfileUsingGrid::GenerateProfileUsingGrid(bool flag)
    : Job_Base(flag)
{
}

int GenerateProfileUsingGrid::stepNodes(double spacing, double nodeSpacing)
{
    // A spacing below half a node would give no step and a layout that never ends.
    if (!(nodeSpacing > 0))
        return 1;
    // Adding 0.5 before the truncating cast rounds to the nearest node: 5000 over a node spacing
    // of 30 gives 166.67, so 167 nodes.
    return std::max(1, static_cast<int>(spacing / nodeSpacing + 0.5));
}

void GenerateProfileUsingGrid::run()
{
    ProfileGeneration generation;
    if (!generation.open(*this))
        return;
    const int32_t spacingX = m_options->value_getInt32_Range("leSpacingX", 5000, 200, 30000);
    const int32_t spacingY = m_options->value_getInt32_Range("leSpacingY", 5000, 200, 30000);
    const auto axis = ProfileGeneration::timeAxis(*m_options, "leTime0", "leMaxTime", "leDigi");

    auto grid = generation.m_grid;
    const int stepX = stepNodes(spacingX, grid->m_nodeSpacingH);
    const int stepY = stepNodes(spacingY, grid->m_nodeSpacingH);
    // Starting half a step in keeps the first profile off the grid edge: a step of 10 on 35
    // columns picks 5, 15 and 25. A grid with no more than half a step of columns gets no column
    // profile.
    for (int i = stepX / 2; i < grid->m_nodeCountX; i += stepX) {
        auto profile = generation.newProfile(axis);
        if (profile)
            profile->prepareBins_FixedX(grid, i);
    }
    for (int j = stepY / 2; j < grid->m_nodeCountY; j += stepY) {
        auto profile = generation.newProfile(axis);
        if (profile)
            profile->prepareBins_FixedY(grid, j);
    }
    generation.gatherPass(*this, "GenerateProfileUsingGrid", [&](const std::shared_ptr<Gather>& gather) {
        for (const auto& profile : generation.m_profiles)
            profile->appendGather(gather, grid);
    });
}

} // namespace Velmora
