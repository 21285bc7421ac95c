#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Trapezoid band-pass filter applied trace by trace in the frequency domain.
class Stream_Filter_BandpPass : public StreamItem {
public:
    Stream_Filter_BandpPass(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
