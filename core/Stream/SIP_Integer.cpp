/*
 * Builds the integer parameter and marks it defined, which the base constructor leaves false.
 */
#include "Stream/SIP_Integer.h"

namespace Velmora {

SIP_Integer::SIP_Integer(const std::string& name, const std::string& label, int32_t value)
    : StreamItemParameter(name), m_value(value), m_label(label)
{
    m_defined = true;
}

} // namespace Velmora
