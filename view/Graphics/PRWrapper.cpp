#include "Graphics/PRWrapper.h"

#include "Graphics/PRInterface.h"

namespace Velmora {

PRWrapper::PRWrapper(std::shared_ptr<PRInterface> renderable, int level)
    : m_Renderable(std::move(renderable)), m_Level(level)
{
}

PRWrapper::~PRWrapper() = default;

} // namespace Velmora
