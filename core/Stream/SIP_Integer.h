#pragma once

#include "Stream/StreamItemParameter.h"

#include <cstdint>
#include <string>

namespace Velmora {

// A parameter holding one value (int32_t) and its label.
class SIP_Integer : public StreamItemParameter {
public:
    SIP_Integer(const std::string& name, const std::string& label, int32_t value);

    int32_t m_value;
    std::string m_label;
};

} // namespace Velmora
