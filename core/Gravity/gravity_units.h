#pragma once

// The length unit of a gravity project and its models. A project records its "Units" ("Feet" or
// "Meters") in its description when it is made, and a model those of its project in its options;
// the computations turn model lengths into metres by the factor of that word.

#include "Shared/Base/KeyNames.h"

#include <string>

namespace Velmora {

// The foot in metres as the gravity models have always taken it: 1 / 3.2808, kept because stored
// models and their results rely on it.
inline constexpr double gravity_feetToMetres = 0.30480370641307;

// Metres per length unit of a project or model that records `units`: lengths in "Meters" are taken
// as they stand; any other word, or none, is feet, which is what every project and model holds
// that was made before the units were recorded.
inline double gravity_metresPerUnit(const std::string& units)
{
    return units == WG::Meters ? 1.0 : gravity_feetToMetres;
}

// The unit a project or model computes in, as its word: "Meters", else "Feet".
inline std::string gravity_unitsName(const std::string& units)
{
    return units == WG::Meters ? WG::Meters : WG::Feet;
}

} // namespace Velmora
