#include "SWI/SWI_Shot_Gather_Collection_PR.h"
