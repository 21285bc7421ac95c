/*
 * Small helpers that give pick exports one reading of a merge: its selection polygon, its gather
 * side, the table of that side and a hold on its trace tables. The side is passed on as text, and
 * sourceTable() and otherSide() read it by the same rule as side().
 */
#include "Job/PickExportFrame.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"

namespace Velmora {
namespace PickExportFrame {

std::shared_ptr<Polygon> polygon(const std::shared_ptr<Program_Merge>& merge)
{
    auto polygon = std::make_shared<Polygon>();
    const std::string path = merge->path() + "/polygon.csv";
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (fs.file_exists(path) && fs.file_length(path) > 0)
        polygon->readCSV(path);
    return polygon;
}

std::string side(const std::shared_ptr<Program_Merge>& merge)
{
    // Any text other than exactly "Station", an empty one too, counts as "Shot".
    return merge->m_orderPrimary == "Station" ? "Station" : "Shot";
}

std::string otherSide(const std::string& side)
{
    return side == "Station" ? "Shot" : "Station";
}

std::shared_ptr<void> holdTables(Program_Merge& merge, const std::function<void(const std::string&)>& refuse)
{
    std::string unread;
    auto held = merge.traceTables_hold(&unread);
    // The text decides, not the pointer; on refusal the hold ends with this function.
    if (unread.empty())
        return held;
    refuse("Nothing was exported, as a dataset's picks cannot be read: " + unread);
    return nullptr;
}

std::shared_ptr<Table> sourceTable(const std::shared_ptr<Program_Merge>& merge, const std::string& side)
{
    return side == "Station" ? merge->geometry_Station() : merge->geometry_Shot();
}

} // namespace PickExportFrame
} // namespace Velmora
