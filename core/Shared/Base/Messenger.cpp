#include "Shared/Base/Messenger.h"
