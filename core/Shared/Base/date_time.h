#pragma once

#include <string>

// The time stamp that descriptions and history lines carry: local time as
// "%a %b %d %H:%M:%S %Y", day and month names in English whatever the user's language, so
// that every stored stamp reads the same on every machine. In the global namespace, as every
// caller (models, merges, jobs, surveys, gravity projects) uses it.
std::string date_time();
