/*
 * Moves traces by a bulk shift and then by a trend that depends on azimuth. process first needs a
 * merge, without which nothing changes; the trend itself is optional and decides only whether the
 * second shift and its flag follow. Stream_MoveoutTrend differs here: it applies no bulk shift
 * when it has no usable trend.
 */
#include "Stream/Stream_MoveoutTrend_Azimuth.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Stream/StreamItemMoveout.h"
#include "Stream/StreamSharedData.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace Velmora {

Stream_MoveoutTrend_Azimuth::Stream_MoveoutTrend_Azimuth(std::shared_ptr<StreamSharedData> shared,
                                                         std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_MoveoutTrend_Azimuth", StreamItemCategory::Moveout,
                 "Moveout trend - azimuthal version")
{
}

std::shared_ptr<StreamItem> Stream_MoveoutTrend_Azimuth::clone()
{
    return std::make_shared<Stream_MoveoutTrend_Azimuth>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_MoveoutTrend_Azimuth::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    const std::shared_ptr<Program_Merge> merge = mergeWithTrends(*this);
    if (!merge)
        return gather;
    const float bulk = float(m_options->value_getDouble_Range("m_leBulk", 0, -10000, 10000));
    // Small bulk values are skipped: 0.2 leaves the traces alone, while -0.5 shifts them.
    if (std::fabs(bulk) > 0.2f)
        Tools_Gather::applyTimeShift(gather, bulk);
    // Looked up after the bulk shift, which applies also without an azimuthal trend.
    if (const auto trend = trendOf(*merge, &Program_Merge::m_moveoutTrendAzimuth)) {
        applyTrendShifts(*trend, *m_options, gather);
        // Flag 2 stands for the trend shift only; a gather that got just the bulk shift does not
        // have it raised here.
        gather->m_moveoutFlags[2] = true;
    }
    return gather;
}

void Stream_MoveoutTrend_Azimuth::appendDescription(std::vector<std::string>& lines)
{
    describeTrendPositions(*m_options, lines);
}

} // namespace Velmora
