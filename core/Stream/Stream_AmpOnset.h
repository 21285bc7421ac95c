#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Amplitude-onset first breaks at a percentage of each trace's largest amplitude, into "Pick".
class Stream_AmpOnset : public StreamItem {
public:
    Stream_AmpOnset(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
    void pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles) override;
};

} // namespace Velmora
