#pragma once

#include <string>

// The local time as "%B_%d_%Y_%H_%M_%S" (English month name whatever the user's language): a
// stamp to the second that can name a file or folder. In the global namespace beside date_time().
std::string date_time_4();
