#include "Stream/Stream_PredictiveDecon.h"

#include "Gather/Gather.h"
#include "Stream/StreamItemTraces.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Numerics/PredictiveDeconvolution.h"

#include <algorithm>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_filter";

} // namespace

Stream_PredictiveDecon::Stream_PredictiveDecon(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_PredictiveDecon", StreamItemCategory::Deconvolution,
                 "Predictive deconvolution"),
      m_decon(std::make_shared<PredictiveDeconvolution>())
{
}

std::shared_ptr<StreamItem> Stream_PredictiveDecon::clone()
{
    return std::make_shared<Stream_PredictiveDecon>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_PredictiveDecon::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    const int32_t length = m_options->value_getInt32_Range("m_leFilterLength", 21, 7, 300);
    const int32_t lag = m_options->value_getInt32_Range("m_leLag", 6, 1, 100);
    m_decon->m_operatorLength = std::max(length, 5);
    m_decon->m_lag = lag;
    forEachTraceWithSamples(*gather, [&](Trace& trace) { m_decon->apply(trace.m_samples, true); });
    return gather;
}

void Stream_PredictiveDecon::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
