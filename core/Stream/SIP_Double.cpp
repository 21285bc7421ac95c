/*
 * Builds a one-value parameter that is marked defined as soon as it exists.
 */
#include "Stream/SIP_Double.h"

namespace Velmora {

SIP_Double::SIP_Double(const std::string& name, const std::string& label, double value)
    : StreamItemParameter(name), m_value(value), m_label(label)
{
    m_defined = true;
}

} // namespace Velmora
