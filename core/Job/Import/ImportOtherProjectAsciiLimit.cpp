/*
 * Flags geometry rows that have no occupied bin near them. setKilled is static and works on the
 * caller's table directly, so it needs no job to be running.
 */
#include "Job/Import/ImportOtherProjectAsciiLimit.h"

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <iostream>

namespace Velmora {

ImportOtherProjectAsciiLimit::ImportOtherProjectAsciiLimit(bool flag)
    : Job_Base(flag)
{
}

void ImportOtherProjectAsciiLimit::setKilled(const std::map<std::pair<int64_t, int64_t>, int64_t>& bins,
                                             const std::shared_ptr<Table>& table, double binSize)
{
    if (!table)
        return;
    const uint64_t rows = table->row_count();
    std::cout << "ImportOtherProjectAsciiLimit::setKilled    " << rows << std::endl;
    // Written as a negated comparison so that NaN is refused too, before the size is used as a
    // divisor.
    if (!(binSize > 0.0)) {
        std::cout << "ImportOtherProjectAsciiLimit::setKilled bad bin size " << binSize << std::endl;
        return;
    }
    const auto easting = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto northing = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    const auto killed = static_cast<size_t>(table->column_index("Killed", DataType::Int64));
    int64_t count = 0;
    for (uint64_t r = 0; r < rows; ++r) {
        // Adding 0.5 centres a bin on its multiple of the size: 1130 / 200 + 0.5 = 6.15 gives bin
        // 6, which spans 1100 to just under 1300. The keys of bins must come from the same size
        // and formula.
        const auto bx = static_cast<int64_t>(table->getDouble(r, easting) / binSize + 0.5);
        const auto by = static_cast<int64_t>(table->getDouble(r, northing) / binSize + 0.5);
        bool near = false;
        for (int64_t i = -1; i <= 1 && !near; ++i)
            for (int64_t j = -1; j <= 1 && !near; ++j)
                near = bins.count({bx + i, by + j}) > 0;
        if (near)
            continue;
        // An empty map brings every row here. The count includes rows that were already killed.
        table->putInt64(r, killed, 1);
        ++count;
    }
    std::cout << "ImportOtherProjectAsciiLimit::setKilled    " << count << "   " << rows << std::endl;
}

} // namespace Velmora
