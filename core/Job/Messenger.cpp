#include "Job/Messenger.h"
