#include "Shared/Base/DataTypeTools.h"

#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"

namespace Velmora {

int32_t DataTypeTools::value(const std::string& name)
{
    if (Tools_Strings::compareIgnoreCase(name, WG::Bool_Text))
        return 0;
    if (Tools_Strings::compareIgnoreCase(name, WG::Int16_Text))
        return 2;
    if (Tools_Strings::compareIgnoreCase(name, WG::Float32IBM_Text))
        return 5;
    if (Tools_Strings::compareIgnoreCase(name, WG::Float32IEEE_Text))
        return 4;
    if (Tools_Strings::compareIgnoreCase(name, WG::Int64_Text))
        return 3;
    if (Tools_Strings::compareIgnoreCase(name, WG::Int32_Text))
        return 1;
    if (Tools_Strings::compareIgnoreCase(name, WG::Float64_Text))
        return 6;
    return 1;
}

std::string DataTypeTools::description(int32_t code)
{
    switch (code) {
    case 0:
        return WG::Bool_Text;
    case 2:
        return WG::Int16_Text;
    case 3:
        return WG::Int64_Text;
    case 4:
        return WG::Float32IEEE_Text;
    case 5:
        return WG::Float32IBM_Text;
    case 6:
        return WG::Float64_Text;
    default:
        return WG::Int32_Text;
    }
}

} // namespace Velmora
