/*
 * Turns the current local time into underscore-separated text, month name first.
 */
#include "Job/date_time_4.h"

#include "Imaging/date_time_update.h"

std::string date_time_4()
{
    return Velmora::localTimeText(std::time(nullptr), "%B_%d_%Y_%H_%M_%S");
}
