/*
 * Formats the current moment with underscores, so the stamp holds no spaces.
 */
#include "Shared/Base/date_time_4.h"

#include "Shared/Base/LocalTime.h"

std::string date_time_4()
{
    return Velmora::localTimeText(std::time(nullptr), "%B_%d_%Y_%H_%M_%S");
}
