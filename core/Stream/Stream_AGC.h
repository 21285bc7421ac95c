#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Automatic gain control over a "Window" of milliseconds through the item's MathTools.
class Stream_AGC : public StreamItem {
public:
    Stream_AGC(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);
    static std::shared_ptr<Stream_AGC> instance(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
