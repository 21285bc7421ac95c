/*
 * Builds a parameter from four texts, taken without any check, so it is marked defined even when
 * they are empty.
 */
#include "Stream/SIP_GatherHeader.h"

namespace Velmora {

SIP_GatherHeader::SIP_GatherHeader(const std::string& name, const std::string& text2, const std::string& text3,
                                   const std::string& text4, const std::string& text5)
    : StreamItemParameter(name), m_text2(text2), m_text3(text3), m_text4(text4), m_text5(text5)
{
    m_defined = true;
}

} // namespace Velmora
