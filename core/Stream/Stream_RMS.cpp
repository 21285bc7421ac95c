#include "Stream/Stream_RMS.h"

#include "Gather/Gather.h"
#include "Stream/StreamItemTraces.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

#include <cmath>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_amplitude";

} // namespace

Stream_RMS::Stream_RMS(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_RMS", StreamItemCategory::Amplitude,
                 "RMS trace amplitude balance")
{
}

std::shared_ptr<StreamItem> Stream_RMS::clone()
{
    return std::make_shared<Stream_RMS>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_RMS::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource, "Options nul???");
    forEachTraceWithSamples(*gather, [](Trace& trace) {
        if (trace.m_samples->m_length > 0)
            trace.m_samples->rms();
    });
    return gather;
}

void Stream_RMS::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
