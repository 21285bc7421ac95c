#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Energy-onset first breaks between two times around the picks of "Pick_From", written into "Pick_To".
class Stream_EnergyOnset : public StreamItem {
public:
    Stream_EnergyOnset(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);
    static std::shared_ptr<Stream_EnergyOnset> instance(std::shared_ptr<StreamSharedData> shared,
                                                        std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
    void pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles) override;
};

} // namespace Velmora
