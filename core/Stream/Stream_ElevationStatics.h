#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Elevation statics to a flat datum with a replacement velocity, shot and station terms
// optional, optionally less their mean. An elevation of -9999 (no value) adds no term.
class Stream_ElevationStatics : public StreamItem {
public:
    Stream_ElevationStatics(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);
    static std::shared_ptr<Stream_ElevationStatics> instance(std::shared_ptr<StreamSharedData> shared,
                                                             std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
