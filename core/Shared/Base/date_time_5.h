#pragma once

#include <string>

// The local time as "%B_%d_%Y_%H_%M" (English month name whatever the user's language): a stamp
// that can name a file. In the global namespace beside date_time().
std::string date_time_5();
