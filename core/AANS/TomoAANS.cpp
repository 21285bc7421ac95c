#include "AANS/TomoAANS.h"

namespace Velmora {

TomoAANS::TomoAANS() = default;

} // namespace Velmora
