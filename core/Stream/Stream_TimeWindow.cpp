/*
 * Cuts a gather to a chosen time range with a regular step by returning a windowed copy made by
 * clone_TimeWindow; process keeps no state of its own between calls.
 */
#include "Stream/Stream_TimeWindow.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

#include <utility>

namespace Velmora {

Stream_TimeWindow::Stream_TimeWindow(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_TimeWindow", StreamItemCategory::Moveout,
                 "Select time window")
{
}

std::shared_ptr<StreamItem> Stream_TimeWindow::clone()
{
    return std::make_shared<Stream_TimeWindow>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_TimeWindow::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    // The three options are start, step and number of samples. The defaults cover -400 to -400 +
    // 199 * 4 = 396.
    const double start = m_options->value_getDouble_Range("m_leTime", -400, -10100, 40000);
    const double interval = m_options->value_getDouble_Range("m_leDigi", 4, 2, 12);
    const int32_t samples = m_options->value_getInt32_Range("m_leSamples", 200, 10, 2000);
    // The result is another gather than the input, so a caller must go on with the returned
    // pointer.
    return gather->clone_TimeWindow(float(start), float(interval), samples);
}

void Stream_TimeWindow::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
