#pragma once

#include "Stream/StreamItemParameter.h"

#include <string>

namespace Velmora {

// A parameter naming a gather header: four texts kept as given (for example a label, a table,
// a column and a default), in argument order.
class SIP_GatherHeader : public StreamItemParameter {
public:
    SIP_GatherHeader(const std::string& name, const std::string& text2, const std::string& text3,
                     const std::string& text4, const std::string& text5);

    std::string m_text2;
    std::string m_text3;
    std::string m_text4;
    std::string m_text5;
};

} // namespace Velmora
