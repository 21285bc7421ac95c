#include "Graphics/PRInterface.h"
