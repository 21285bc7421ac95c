/*
 * Stores the name; m_defined stays false until a derived constructor sets it.
 */
#include "Stream/StreamItemParameter.h"

namespace Velmora {

StreamItemParameter::StreamItemParameter(const std::string& name) : m_name(name)
{
}

StreamItemParameter::~StreamItemParameter() = default;

} // namespace Velmora
