/*
 * Formats the current moment, to the second, through the shared local-time formatter.
 */
#include "Shared/Base/date_time.h"

#include "Shared/Base/LocalTime.h"

std::string date_time()
{
    return Velmora::localTimeText(std::time(nullptr), "%a %b %d %H:%M:%S %Y");
}
