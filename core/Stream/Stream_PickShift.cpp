#include "Stream/Stream_PickShift.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"

#include <utility>

namespace Velmora {

Stream_PickShift::Stream_PickShift(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_PickShift", StreamItemCategory::Time,
                 "Shift traces using pick times")
{
}

std::shared_ptr<StreamItem> Stream_PickShift::clone()
{
    return std::make_shared<Stream_PickShift>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_PickShift::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    const std::string table = m_options->value_get("Table", "Error");
    const std::string column = m_options->value_get("Column", "Error");
    if (!gather->m_dictionary->exists(table, column))
        return gather;
    const int32_t slot = gather->m_dictionary->index(table, column, DataType::Float64);
    const int n = gather->traceCount();
    for (int i = 0; i < n; ++i) {
        const std::shared_ptr<Trace> trace = gather->getTrace(i, false);
        trace->m_timeShift = 0;
        const float pick = float(trace->getHeader_Double(slot));
        if (pick > 1)
            trace->shiftTime0(-pick);
    }
    return gather;
}

void Stream_PickShift::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
