/*
 * Moves geometry rows between a table and a flat byte buffer. Both constructors settle the column
 * indices through prepareColumns, and append and serialize1 then address cells by those indices,
 * so neither relies on the column order of the table. The two methods must list the fields in the
 * same sequence, because nothing in a record names them.
 */
#include "Job/Import/ImportBinary_TC.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <iostream>

namespace Velmora {

namespace {
// Heights are stored in single precision.
} // namespace

ImportBinary_TC::ImportBinary_TC(const std::string& name)
    : m_table(Table::instance(name))
{
    prepareColumns(*m_table, name, DataType::FloatIEEE);
}

// The table is shared with the caller, so appended rows show up there too. It must not be null,
// since it is dereferenced at once.
ImportBinary_TC::ImportBinary_TC(const std::string& name, const std::shared_ptr<Table>& table)
    : m_table(table)
{
    prepareColumns(*m_table, name, DataType::FloatIEEE);
}

void ImportBinary_TC::append(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    Buffer& b = *buffer;
    b.m_position = 0;
    // The division rounds down, so an incomplete tail is ignored: 150 bytes give 2 records and the
    // last 6 bytes are not read.
    const uint64_t n = b.length() / RecordBytes;
    Table& t = *m_table;
    for (uint64_t i = 0; i < n; ++i) {
        const int32_t magic = b.getInt32();
        // The magic is tested before row_add, so a refused record leaves no empty row. In the log,
        // "3 10" means that records 0 to 2 became rows.
        if (magic != Magic) {
            std::cout << "ImportBinary_TC::append BAD MAGIC  " << i << " " << n << std::endl;
            return;
        }
        // The reads advance the cursor, so their order is the file layout. With the magic they
        // take 6 x 4 + 6 x 8 = 72 bytes, which puts the next pass on the next magic.
        const int32_t id = b.getInt32();
        const int32_t line = b.getInt32();
        const int32_t point = b.getInt32();
        const int32_t index = b.getInt32();
        const int32_t killed = b.getInt32();
        const double easting = b.getDouble();
        const double northing = b.getDouble();
        const double elevation = b.getDouble();
        const double depth = b.getDouble();
        const double uphole = b.getDouble();
        const double waterDepth = b.getDouble();
        const auto row = static_cast<size_t>(t.row_add());
        t.putInt32(row, static_cast<size_t>(m_colID), id);
        t.putInt32(row, static_cast<size_t>(m_colLineNumber), line);
        t.putInt32(row, static_cast<size_t>(m_colPointNumber), point);
        t.putInt32(row, static_cast<size_t>(m_colPointIndex), index);
        t.putDouble(row, static_cast<size_t>(m_colEasting), easting);
        t.putDouble(row, static_cast<size_t>(m_colNorthing), northing);
        t.putDouble(row, static_cast<size_t>(m_colElevation), elevation);
        t.putDouble(row, static_cast<size_t>(m_colUphole), uphole);
        t.putDouble(row, static_cast<size_t>(m_colDepth), depth);
        t.putDouble(row, static_cast<size_t>(m_colWaterDepth), waterDepth);
        t.putInt32(row, static_cast<size_t>(m_colKilled), killed);
    }
}

// A table without rows still yields a buffer, with the cursor at 0; three rows leave it at 216.
std::shared_ptr<Buffer> ImportBinary_TC::serialize1()
{
    auto buffer = Buffer::instance(40000);
    Buffer& b = *buffer;
    b.m_position = 0;
    Table& t = *m_table;
    for (uint64_t r = 0; r < t.row_count(); ++r) {
        const auto row = static_cast<size_t>(r);
        b.putInt32(Magic);
        b.putInt32(t.getInt32(row, static_cast<size_t>(m_colID)));
        b.putInt32(t.getInt32(row, static_cast<size_t>(m_colLineNumber)));
        b.putInt32(t.getInt32(row, static_cast<size_t>(m_colPointNumber)));
        b.putInt32(t.getInt32(row, static_cast<size_t>(m_colPointIndex)));
        b.putInt32(t.getInt32(row, static_cast<size_t>(m_colKilled)));
        b.putDouble(t.getDouble(row, static_cast<size_t>(m_colEasting)));
        b.putDouble(t.getDouble(row, static_cast<size_t>(m_colNorthing)));
        b.putDouble(t.getDouble(row, static_cast<size_t>(m_colElevation)));
        b.putDouble(t.getDouble(row, static_cast<size_t>(m_colDepth)));
        b.putDouble(t.getDouble(row, static_cast<size_t>(m_colUphole)));
        b.putDouble(t.getDouble(row, static_cast<size_t>(m_colWaterDepth)));
    }
    return buffer;
}

} // namespace Velmora
