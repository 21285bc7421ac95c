#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// A copy of the gather resampled onto a new time axis ("m_leTime", "m_leDigi", "m_leSamples");
// each copied trace keeps its former time zero in ("Trace", "TimeWindow_TimeShift").
class Stream_TimeWindow : public StreamItem {
public:
    Stream_TimeWindow(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
