#pragma once

#include "Stream/StreamItemParameter.h"

#include <cstdint>
#include <string>

namespace Velmora {

// A parameter holding one value (double) and its label.
class SIP_Double : public StreamItemParameter {
public:
    SIP_Double(const std::string& name, const std::string& label, double value);

    double m_value;
    std::string m_label;
};

} // namespace Velmora
