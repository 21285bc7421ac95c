/*
 * Translates storage-type codes to their display names and back, through two hand-written lists
 * over the same name constants. Codes 0 to 6 survive the trip in both directions. A code added to
 * one list needs its entry in the other too, or it comes back as Int32.
 */
#include "Shared/Base/DataTypeTools.h"

#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"

namespace Velmora {

int32_t DataTypeTools::value(const std::string& name)
{
    if (Tools_Strings::compareIgnoreCase(name, WG::Bool_Text))
        return DataType::Bool;
    if (Tools_Strings::compareIgnoreCase(name, WG::Int16_Text))
        return DataType::Int16;
    if (Tools_Strings::compareIgnoreCase(name, WG::Float32IBM_Text))
        return DataType::FloatIBM;
    if (Tools_Strings::compareIgnoreCase(name, WG::Float32IEEE_Text))
        return DataType::FloatIEEE;
    if (Tools_Strings::compareIgnoreCase(name, WG::Int64_Text))
        return DataType::Int64;
    if (Tools_Strings::compareIgnoreCase(name, WG::Int32_Text))
        return DataType::Int32;
    if (Tools_Strings::compareIgnoreCase(name, WG::Float64_Text))
        return DataType::Float64;
    return DataType::Int32;
}

std::string DataTypeTools::description(int32_t code)
{
    switch (code) {
    case DataType::Bool:
        return WG::Bool_Text;
    case DataType::Int16:
        return WG::Int16_Text;
    case DataType::Int64:
        return WG::Int64_Text;
    case DataType::FloatIEEE:
        return WG::Float32IEEE_Text;
    case DataType::FloatIBM:
        return WG::Float32IBM_Text;
    case DataType::Float64:
        return WG::Float64_Text;
    // Int32 itself has no case above and takes its name from here.
    default:
        return WG::Int32_Text;
    }
}

} // namespace Velmora
