#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Linear moveout: every trace moves back by its offset (or "Distance") x 1000 / "Velocity" ms,
// optionally less the mean of those times. A trace without a distance (-9999) is not moved.
class Stream_LMO : public StreamItem {
public:
    Stream_LMO(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
