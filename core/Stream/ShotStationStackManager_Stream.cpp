/*
 * Makes picks on the shot and station stacks after running their gathers through a processing
 * sequence. Without a sequence, or with an empty one, the work goes to the class's own pick
 * methods. Otherwise both sides are cut into gathers, by a fixed count in sorted order or by
 * column value, and each gather is processed, picked into a header column and handed to
 * update_picks.
 */
#include "Stack/ShotStationStackManager.h"

#include "Gather/Gather.h"
#include "Gather/Picker.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/IndexSorter_Double_Double.h"
#include "Shared/Tables/Table.h"
#include "Stream/StreamItemSequence.h"

#include <algorithm>

namespace Velmora {

namespace {
constexpr const char* kSource = "Stack/stack";
// Station gathers of one value are not cut; shot gathers at most this many traces.
constexpr int64_t kSortLimit = 2001;
} // namespace

// Defined beside the processing sequence it runs, so the stacks need not include core/Stream.
void ShotStationStackManager::groupedPicks(bool threshold, double value, int32_t event, bool byCount,
                                           const std::string& column1, const std::string& column2,
                                           int32_t groupCount, std::shared_ptr<StreamItemSequence> sequence)
{
    if (!sequence || sequence->m_items.empty()) {
        if (threshold)
            computeThresholdPicks(value, event);
        else
            computeNearestTimePicks(value, event);
        return;
    }
    // The group loop below advances by groupCount, so a count of zero would never reach the last
    // row.
    if (byCount && groupCount < 1) {
        Errors::handle("ShotStationStackManager: group count below 1", __LINE__, kSource);
        return;
    }
    auto picker = Picker::instance();
    // Stack times are lags about zero.
    picker->m_fromTimeZero = false;
    const auto kind = static_cast<PickEvent>(event);
    const std::string column = threshold ? "Pick_Threshhold" : "Pick_NearestTime";
    for (Side side : {shotSide(), stationSide()}) {
        // Processing comes first because the sequence may return a different gather; both the
        // picks and the table update must use that one.
        auto pick = [&](std::shared_ptr<Gather> gather) {
            gather = sequence->processGather(gather);
            if (threshold)
                picker->makeThresholdPicks(gather, side.name, column, static_cast<float>(value), kind);
            else
                picker->makeNearestTimePicks(gather, side.name, column, static_cast<float>(value), kind, false);
            update_picks(side, gather, column);
        };
        if (byCount) {
            auto sorter = sort_side(side, column1, column2);
            // With 25 rows and a group count of 10 the starts are 0, 10 and 20, so the last group
            // has only 5 rows left to take.
            for (int64_t start = 0; start < static_cast<int64_t>(side.table->row_count()); start += groupCount)
                pick(gather_sort(side, sorter, start, groupCount));
        } else {
            const bool station = std::string(side.name) == "Station";
            auto values = side.table->uniqueValuesList(column1);
            // Sorted so that the gathers are worked in ascending order of the column value.
            std::sort(values.begin(), values.end());
            for (int64_t v : values)
                pick(gather_column(side, column1, column2, v, station ? 0 : kSortLimit));
        }
    }
}

} // namespace Velmora
