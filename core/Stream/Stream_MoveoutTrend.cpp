/*
 * Moves traces by a bulk shift and then along a picked trend, or cuts windows relative to that
 * trend. process needs a merge and a trend with at least one valid location; otherwise it returns
 * the gather without even the bulk shift. The windowed mode and the trend shifts exclude each
 * other.
 */
#include "Stream/Stream_MoveoutTrend.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/MoveoutTrendData.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Stream/StreamItemMoveout.h"
#include "Stream/StreamSharedData.h"

#include <mutex>
#include <utility>

namespace Velmora {

Stream_MoveoutTrend::Stream_MoveoutTrend(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_MoveoutTrend", StreamItemCategory::Moveout,
                 "Moveout trend")
{
}

std::shared_ptr<Stream_MoveoutTrend> Stream_MoveoutTrend::instance(std::shared_ptr<StreamSharedData> shared,
                                                                   std::shared_ptr<DataStore> options)
{
    return std::make_shared<Stream_MoveoutTrend>(std::move(shared), std::move(options));
}

std::shared_ptr<StreamItem> Stream_MoveoutTrend::clone()
{
    return std::make_shared<Stream_MoveoutTrend>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_MoveoutTrend::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    const std::shared_ptr<Program_Merge> merge = mergeWithTrends(*this);
    if (!merge)
        return gather;
    const std::shared_ptr<MoveoutTrendData> trend = trendOf(*merge, &Program_Merge::m_moveoutTrend);
    // The merge always holds a trend object; one without a picked location is no trend.
    if (!trend || trend->numValid() == 0)
        return gather;
    // Comes before both modes, so the windows are also cut from traces that carry the bulk shift.
    Tools_Gather::applyTimeShift(gather, float(m_options->value_getDouble_Range("m_leBulk", 0, -10000, 10000)));
    if (m_options->value_getBool("m_chkCreateWindowedGather", false)) {
        // The start is relative to the trend time and at most 0: with the default -300, a trend
        // time of 800 opens the window at 500.
        const double start = m_options->value_getDouble_Range("m_leWindowT0", -300, -2000, 0);
        const int32_t samples = m_options->value_getInt32_Range("m_leWindowNumSamp", 200, 40, 2000);
        trend->createWindowedGather(gather, start, 4.0, samples);
        // Leaves before the trend shifts, so flag 1 is not raised for a windowed gather.
        return gather;
    }
    applyTrendShifts(*trend, *m_options, gather);
    gather->m_moveoutFlags[1] = true;
    return gather;
}

void Stream_MoveoutTrend::appendDescription(std::vector<std::string>& lines)
{
    // Takes the same options that process gives to applyTrendShifts.
    describeTrendPositions(*m_options, lines);
}

} // namespace Velmora
