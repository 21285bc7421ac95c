/*
 * Hands each trace's samples to a gain control whose length is set in milliseconds and converted
 * to samples trace by trace, so traces with different intervals in one gather cover the same time.
 * The run and the description read the window through one helper, so both go by the same default
 * and limits. A null gather gives a new empty one; otherwise the gather passed in is itself
 * returned.
 */
#include "Stream/Stream_AGC.h"

#include "Gather/Gather.h"
#include "Stream/StreamItemTraces.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Numerics/MathTools.h"
#include "Shared/Base/Tools_Strings.h"

#include <cmath>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_amplitude";

double windowOption(DataStore& options)
{
    return options.value_getDouble_Range("Window", 400, 100, 4000);
}

} // namespace

Stream_AGC::Stream_AGC(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_AGC", StreamItemCategory::Amplitude,
                 "AGC - Automatic gain control")
{
}

std::shared_ptr<Stream_AGC> Stream_AGC::instance(std::shared_ptr<StreamSharedData> shared,
                                                 std::shared_ptr<DataStore> options)
{
    return std::make_shared<Stream_AGC>(std::move(shared), std::move(options));
}

std::shared_ptr<StreamItem> Stream_AGC::clone()
{
    return std::make_shared<Stream_AGC>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_AGC::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    const double window = windowOption(*m_options);
    forEachTraceWithSamples(*gather, [&](Trace& trace) {
        // A zero or negative interval would make the window meaningless: the floor keeps it finite.
        const float dt = trace.m_sampleInterval > 0.01f ? trace.m_sampleInterval : 0.01f;
        // A 400 ms window at a 2 ms interval gives 200 samples; a fraction is dropped.
        const double samples = std::trunc(window / static_cast<double>(dt));
        // Windows of five samples or fewer leave the trace as it is; the cap keeps the cast within
        // int32_t.
        if (samples > 5)
            m_math->applyAGC(trace.m_samples, static_cast<int32_t>(std::min(samples, 2.0e9)));
    });
    return gather;
}

void Stream_AGC::appendDescription(std::vector<std::string>& lines)
{
    options_confirm(__LINE__, kSource);
    lines.push_back("Window: " + Tools_Strings::toStr(windowOption(*m_options), 6));
}

} // namespace Velmora
