#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

class Array_Double_1D;

// Adds noise from the item's fixed random table, scaled by each trace's peak amplitude, and
// an optional cosine. Every gather starts at table entry 0, so gathers of one shape get the
// same noise; a clone draws a new table.
class Stream_WhiteNoise : public StreamItem {
public:
    Stream_WhiteNoise(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);
    static std::shared_ptr<Stream_WhiteNoise> instance(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    // 1,000,000 values uniform in [-1, 1), drawn by the constructor.
    std::shared_ptr<Array_Double_1D> m_table;
};

} // namespace Velmora
