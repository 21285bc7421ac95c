#pragma once

#include <cstdint>
#include <string>

namespace Velmora {

// The storage-type codes of header fields, table columns and the database columns they map to,
// named once. Stored records, catalogues and int parameters carry these numbers, so they never
// change; the enumerators convert to int32_t wherever a code is passed or compared.
namespace DataType {
enum Code : int32_t {
    Bool = 0,
    Int32 = 1,
    Int16 = 2,
    Int64 = 3,
    FloatIEEE = 4,
    FloatIBM = 5,
    Float64 = 6,
    Text = 7, // table columns only; header fields have no text type
};
} // namespace DataType

// The display names of the codes ("Bool", "Int32", ... , "Float64").
class DataTypeTools {
public:
    // Code of a display name, compared without regard to case; an unknown name gives Int32.
    static int32_t value(const std::string& name);

    // Display name of a code; an unknown code gives "Int32".
    static std::string description(int32_t code);
};

} // namespace Velmora
