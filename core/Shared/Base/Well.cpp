/*
 * Gives Well its defaulted constructor outside the header.
 */
#include "Shared/Base/Well.h"

Well::Well() = default;
