// A table folder of 10^6 rows and 20 numeric columns (five each of Int32, Int64, Float and
// Double) saved and read whole, beside plain POSIX writes and reads of the same column bytes
// (one file per column) in the same run. Both sides hold all column bytes in memory at once.
// A table save also writes the full copy "fulltable.bin", about the same bytes again, which the
// plain side does not: its floor is near twice the plain write.

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Arrays/Array_I64_1D.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "BenchFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr uint64_t kRows = 1000000;
constexpr int kColumnsPerType = 5;

// A column's values as the plain side writes them.
struct ColumnBytes {
    std::string name;
    const unsigned char* data;
    uint64_t size;
};

struct Fixture {
    std::shared_ptr<Table> table;
    // The arrays stay alive for the plain side's bytes.
    std::vector<std::shared_ptr<void>> arrays;
    std::vector<ColumnBytes> columns;
    uint64_t bytes = 0;
};

template <class A> void addColumn(Fixture& f, const std::string& name, int32_t type, double scale)
{
    auto array = std::make_shared<A>(kRows);
    for (uint64_t r = 0; r < kRows; ++r)
        array->m_data[r] = static_cast<decltype(+array->m_data[0])>(scale * static_cast<double>(r % 9973));
    f.table->column_index(name, type);
    if constexpr (std::is_same_v<A, Array_I32_1D>)
        f.table->array_int32_put(name, array);
    else if constexpr (std::is_same_v<A, Array_I64_1D>)
        f.table->array_int64_put(name, array);
    else if constexpr (std::is_same_v<A, Array_Float_1D>)
        f.table->array_float32_put(name, array);
    else
        f.table->array_float64_put(name, array);
    const uint64_t size = kRows * sizeof(array->m_data[0]);
    f.columns.push_back({name, reinterpret_cast<const unsigned char*>(array->m_data), size});
    f.arrays.push_back(array);
    f.bytes += size;
}

const Fixture& fixture()
{
    static const Fixture f = [] {
        Fixture made;
        made.table = Table::instance("Station", kRows);
        for (int k = 0; k < kColumnsPerType; ++k) {
            addColumn<Array_I32_1D>(made, "i32_" + std::to_string(k), 1, 1.0 + k);
            addColumn<Array_I64_1D>(made, "i64_" + std::to_string(k), 3, 1000.0 + k);
            addColumn<Array_Float_1D>(made, "f32_" + std::to_string(k), 4, 0.25 + k);
            addColumn<Array_Double_1D>(made, "f64_" + std::to_string(k), 6, 0.125 + k);
        }
        return made;
    }();
    return f;
}

void BM_TableSave(benchmark::State& state)
{
    const Fixture& f = fixture();
    const std::string layerFolder = folder().file("table_layer");
    const std::string plainFolder = folder().file("table_posix");
    std::filesystem::create_directory(plainFolder);
    auto manager = TableFileManager::instance(layerFolder, "Station");
    sideBySide(
        state, f.bytes, [&] { manager->table_save(f.table); },
        [&] {
            // Written from the fixture's arrays, all of which exist at once, as a table's
            // columns do.
            for (const auto& column : f.columns)
                if (!posixWrite(plainFolder + "/" + column.name, column.data, column.size))
                    state.SkipWithError("write failed");
        });
}

void BM_TableRead(benchmark::State& state)
{
    const Fixture& f = fixture();
    const std::string layerFolder = folder().file("table_layer_read");
    const std::string plainFolder = folder().file("table_posix_read");
    std::filesystem::create_directory(plainFolder);
    auto manager = TableFileManager::instance(layerFolder, "Station");
    manager->table_save(f.table);
    for (const auto& column : f.columns)
        posixWrite(plainFolder + "/" + column.name, column.data, column.size);
    sideBySide(
        state, f.bytes,
        [&] {
            auto table = manager->table_read();
            if (!table || table->row_count() != kRows || table->column_count() != f.columns.size())
                state.SkipWithError("table read incomplete");
        },
        [&] {
            // Every column's bytes are kept until all are read and released together, as the
            // table read must hold all of them at once. Freeing each file before reading the
            // next would let the plain side reuse the same warm pages for every file and leave
            // the table paying alone for first-touching fresh memory.
            std::vector<std::unique_ptr<unsigned char[]>> kept(f.columns.size());
            for (size_t c = 0; c < f.columns.size(); ++c)
                if (posixRead(plainFolder + "/" + f.columns[c].name, kept[c]) != f.columns[c].size)
                    state.SkipWithError("read failed");
        });
}

} // namespace

BENCHMARK(BM_TableSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_TableRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
