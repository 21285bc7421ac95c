#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Signed squaring of the samples: x becomes x·|x|.
class Stream_AmpSquared : public StreamItem {
public:
    Stream_AmpSquared(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
