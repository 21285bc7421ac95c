#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// The STA/LTA amplitude ratio before each pick of "m_comboName", written into the header
// "m_leHeaderName". Only with "m_chkKill" are picks removed: those whose ratio is below the cutoff
// and those too early on the trace for a whole LTA window. It records picks but reports no column.
class Stream_PickerQC : public StreamItem {
public:
    Stream_PickerQC(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
