#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

class Array_Float_1D;

// Multiplies every sample by the ratio of the envelope after it to the envelope before it,
// over windows a gap apart, pass after pass.
class Stream_EdgeDetector : public StreamItem {
public:
    Stream_EdgeDetector(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    // The envelope of the trace being processed.
    std::shared_ptr<Array_Float_1D> m_envelope;
};

} // namespace Velmora
