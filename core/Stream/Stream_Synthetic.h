#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

class Array_Double_1D;

// Replaces every trace by a Ricker wavelet at the first-break time of a flat four-layer model
// (written as "Pick_User") plus noise from the item's fixed table, growing with offset.
class Stream_Synthetic : public StreamItem {
public:
    Stream_Synthetic(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    // 1,000,000 values uniform in [-1, 1), drawn by the constructor.
    std::shared_ptr<Array_Double_1D> m_table;
};

} // namespace Velmora
