/*
 * Returns a function-local static, which C++ constructs exactly once even when threads race.
 */
#include "SWI/SWI_Shared.h"

namespace Velmora {

SWI_Shared& SWI_Shared::singleton()
{
    static SWI_Shared instance;
    return instance;
}

} // namespace Velmora
