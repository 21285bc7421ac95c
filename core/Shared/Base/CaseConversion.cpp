/*
 * Holds the table of standard column names and derives from it, once at construction, the map that
 * leads a lower-case spelling back to the standard one.
 */
#include "Shared/Base/CaseConversion.h"

#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"

namespace Velmora {

CaseConversion::CaseConversion()
{
    m_names = {
        WG::Easting, WG::Northing, WG::Elevation, WG::Counter, WG::LineNumber, WG::PointNumber,
        WG::PointIndex, WG::Shot, WG::ShotID, WG::Station, WG::StationID, WG::Polarity, WG::Depth,
        WG::Uphole, WG::WaterDepth, WG::WaterBottom, WG::WaterVelocity, WG::Killed, WG::Pick,
        WG::Pick_User, WG::Pick_Back1, WG::Pick_Back2, WG::Pick_Back3, WG::Pick_Back4,
        WG::Pick_Back5, WG::Pick_Back6, WG::Pick_NN, WG::Pick_NN1, WG::Pick_NN2, WG::Pick_NN3,
        WG::Pick_Threshhold, WG::Pick_NearestTime, WG::Pick_AmplitudeOnset,
    };
    // Text must be lower-cased the same way before it is sought here.
    for (const std::string& name : m_names)
        m_lookup[Tools_Strings::to_lower(name)] = name;
}

} // namespace Velmora
