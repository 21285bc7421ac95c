#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Balances every trace to a mean absolute amplitude of 10.
class Stream_RMS : public StreamItem {
public:
    Stream_RMS(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
