#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Flattens first arrivals along the merge's azimuth-dependent moveout trend, after a bulk shift
// that applies also without such a trend.
class Stream_MoveoutTrend_Azimuth : public StreamItem {
public:
    Stream_MoveoutTrend_Azimuth(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
