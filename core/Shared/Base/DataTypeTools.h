#pragma once

#include <cstdint>
#include <string>

namespace Velmora {

// Storage-type codes of header fields and the database columns they map to, and their display
// names: 0 Bool, 1 Int32, 2 Int16, 3 Int64, 4 Float_IEEE, 5 Float_IBM, 6 Float64.
class DataTypeTools {
public:
    // Code of a display name, compared without regard to case; an unknown name gives 1 (Int32).
    static int32_t value(const std::string& name);

    // Display name of a code; an unknown code gives "Int32".
    static std::string description(int32_t code);
};

} // namespace Velmora
