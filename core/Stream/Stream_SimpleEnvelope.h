#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Replaces every trace by its amplitude envelope: the peak envelope, or the magnitude of the
// analytic signal with "m_chkUseHilbert".
class Stream_SimpleEnvelope : public StreamItem {
public:
    Stream_SimpleEnvelope(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
