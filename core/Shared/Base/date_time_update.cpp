/*
 * Formats a moment as a short stamp; the form without arguments passes the current time.
 */
#include "Shared/Base/date_time_update.h"

#include "Shared/Base/LocalTime.h"

std::string date_time_update()
{
    return date_time_update(std::time(nullptr));
}

std::string date_time_update(std::time_t when)
{
    return Velmora::localTimeText(when, "%m/%d/%y %H:%M");
}
