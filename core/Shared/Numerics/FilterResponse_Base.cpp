/*
 * Defines the virtual destructor, so deleting through a base pointer is well defined.
 */
#include "Shared/Numerics/FilterResponse_Base.h"

namespace Velmora {

FilterResponse_Base::~FilterResponse_Base() = default;

} // namespace Velmora
