#pragma once

// What the three pick exports share: the merge named by the options (refused with a reason when
// it is missing or does not open), the merge's selection polygon from its "/polygon.csv", the
// merge's gather side with its source table, and the hold of its trace tables that every export
// of the whole merge (the SEG-Y export too) reads under.

#include <functional>
#include <memory>
#include <string>

namespace Velmora {

class DataStore;
class Polygon;
class Program_Merge;
class Table;

namespace PickExportFrame {

// The polygon of "/polygon.csv" in the merge folder; empty when the file is missing or empty.
std::shared_ptr<Polygon> polygon(const std::shared_ptr<Program_Merge>& merge);
// "Station" when the merge is gathered by station, else "Shot".
std::string side(const std::shared_ptr<Program_Merge>& merge);
std::string otherSide(const std::string& side);
// The table of the given side.
std::shared_ptr<Table> sourceTable(const std::shared_ptr<Program_Merge>& merge, const std::string& side);

// Every trace table of the merge held from the first gather to the last, so that the export is
// of one state of the picks, none of an import that writes meanwhile. Null, the reason handed to
// refuse, where a table cannot be read (a stopped import's picks that cannot be put back): the
// export would leave that dataset's picks out, so it writes nothing and fails with that reason.
std::shared_ptr<void> holdTables(Program_Merge& merge, const std::function<void(const std::string&)>& refuse);

// Whether a stored pick time is a pick: the no-pick marker (−9999), 0 and NaN are none. The
// exports that write every trace count those holding one, so that an empty version shows.
inline bool holdsPick(double time)
{
    return time > 0;
}

} // namespace PickExportFrame
} // namespace Velmora
