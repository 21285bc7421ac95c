#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Repairs the picks of "Pick" that stray from the moveout trend (left by the trend item):
// optionally removes those beyond a limit, then re-picks those that stand off their neighbours.
class Stream_OutlierFix : public StreamItem {
public:
    Stream_OutlierFix(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
    void pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles) override;
};

} // namespace Velmora
