// Damaged records of the shared data types: every record kind, written by its own writer, is
// truncated and has single bytes overwritten; each damaged copy is read in a child process under
// an address-space limit and a time bound, then written, read and written again. Fixture rows
// hold the exact bytes of damage that once hung, exhausted memory, ended the process or was
// called complete.

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Arrays/Array_I16_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Arrays/Array_I64_1D.h"
#include "Shared/Arrays/Array_I64_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Geometry/Location.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// An array kind: read with its buffer constructor, written with serialize.
template <class A> RecordKind arrayKind(const std::string& name, const std::shared_ptr<A>& array)
{
    // The base fields are set on the caller's array before writtenBy runs, so the undamaged record
    // carries a non-empty name, note, tag and two labels of different length. With those fields
    // left unset, the sweep would have less variable-length content to damage.
    array->m_name = "depth";
    array->m_note = "m";
    array->m_tag = 7;
    array->m_labels = {"a", "bc"};
    // The kind holds the good bytes and a check that returns an empty string for a pass and a text
    // for a fault. The inner function is a single round trip, bytes to array to bytes, and
    // rewriteStable applies it. The int64_t argument goes unused here, since an array constructor
    // returns no verdict to compare with the reports.
    return {name, writtenBy(*array), [](const Bytes& input, int64_t) {
                return rewriteStable(input, [](const Bytes& bytes) {
                    A read(bufferOf(bytes));
                    return writtenBy(read);
                });
            }};
}

// Bool 1-D records carry no base block.
RecordKind boolArrayKind()
{
    auto array = std::make_shared<Array_Bool_1D>(uint64_t{12});
    // Elements 0, 3, 6 and 9 become true.
    for (uint64_t i = 0; i < 12; i += 3)
        array->m_data[i] = true;
    return {"Array_Bool_1D", writtenBy(*array), [](const Bytes& input, int64_t) {
                return rewriteStable(input, [](const Bytes& bytes) {
                    Array_Bool_1D read(bufferOf(bytes));
                    return writtenBy(read);
                });
            }};
}

// Builds a 1-D array whose element i is 3 * i + 1, so 12 elements run from 1 to 34, which fits the
// int16 arrays too. The cast type comes from m_data[0] + 0, which is never evaluated: adding 0
// drops the reference and promotes int16 to int, so the assignment narrows it back.
template <class A> std::shared_ptr<A> filled1D(uint64_t n)
{
    auto a = std::make_shared<A>(n);
    for (uint64_t i = 0; i < n; ++i)
        a->m_data[i] = static_cast<decltype(a->m_data[0] + 0)>(3 * i + 1);
    return a;
}

// Builds a 2-D array from the running index i * n2 + j, taken modulo 5 and raised by 1, so no
// element is zero. A 3 by 4 array holds 1 2 3 4, then 5 1 2 3, then 4 5 1 2. For a bool array the
// cast turns each of these into true.
template <class A> std::shared_ptr<A> filled2D(int32_t n1, int32_t n2)
{
    auto a = std::make_shared<A>(n1, n2);
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j)
            a->m_data[i][j] = static_cast<std::remove_reference_t<decltype(a->m_data[0][0])>>((i * n2 + j) % 5 + 1);
    return a;
}

// Builds a 3-D array through put instead of indexing m_data. The values are multiples of one half,
// which float and double hold exactly: a 2 by 3 by 4 array runs from 0 to 0.5 * (1 + 4 + 9) = 7.
template <class A> std::shared_ptr<A> filled3D(int32_t n1, int32_t n2, int32_t n3)
{
    auto a = std::make_shared<A>(n1, n2, n3);
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j)
            for (int32_t k = 0; k < n3; ++k)
                a->put(i, j, k, 0.5 * (i + 2 * j + 3 * k));
    return a;
}

// A map kind: getMap reads, putMap writes. A map reader that reported must not say it read the
// record.
template <class A>
RecordKind mapKind(const std::string& name, void (*put)(const std::map<std::string, std::shared_ptr<A>>&,
                                                        const std::shared_ptr<Buffer>&),
                   bool (*get)(std::map<std::string, std::shared_ptr<A>>&, const std::shared_ptr<Buffer>&),
                   const std::map<std::string, std::shared_ptr<A>>& map)
{
    auto buffer = Buffer::instance(16);
    put(map, buffer);
    // The lambda captures the two function pointers by value, so the check outlives this call.
    // `before` is compared with the report count to tell whether this reading reported something.
    return {name, written(buffer), [put, get](const Bytes& input, int64_t before) {
                std::map<std::string, std::shared_ptr<A>> read;
                // The verdict is taken before rewriteStable, which reads the same input again and
                // may add reports of its own. A reader that returns false passes this step, and
                // the entries it kept still have to survive the round trip.
                const bool ok = get(read, bufferOf(input));
                if (ok && Errors::singleton().count() > before)
                    return std::string("reported, yet the map reader returned true");
                return rewriteStable(input, [put, get](const Bytes& bytes) {
                    // The result of get is ignored on purpose of the round trip: a partly read map
                    // is written with the entries it holds, and that record is what gets compared.
                    std::map<std::string, std::shared_ptr<A>> m;
                    get(m, bufferOf(bytes));
                    auto out = Buffer::instance(16);
                    put(m, out);
                    return written(out);
                });
            }};
}

// Works as mapKind does, but takes the whole map type as its parameter because the values are
// plain integers and not shared arrays. In the check, get stands left of && so that it has run
// before the report count is looked at.
template <class Map>
RecordKind hashKind(const std::string& name, void (*put)(const Map&, const std::shared_ptr<Buffer>&),
                    bool (*get)(Map&, const std::shared_ptr<Buffer>&), const Map& map)
{
    auto buffer = Buffer::instance(16);
    put(map, buffer);
    return {name, written(buffer), [put, get](const Bytes& input, int64_t before) {
                Map read;
                if (get(read, bufferOf(input)) && Errors::singleton().count() > before)
                    return std::string("reported, yet the map says it read its record");
                return rewriteStable(input, [put, get](const Bytes& bytes) {
                    Map m;
                    get(m, bufferOf(bytes));
                    auto out = Buffer::instance(16);
                    put(m, out);
                    return written(out);
                });
            }};
}

// A column kind: a column that reported must not say it read itself.
template <class C> RecordKind columnKind(const std::string& name, const std::function<void(C&)>& fill)
{
    // The good record comes from a column made by name and filled by the caller; the damaged
    // copies go through the other constructor, which reads from a buffer.
    C column("Offset");
    fill(column);
    return {name, writtenBy(column), [](const Bytes& input, int64_t before) {
                C read(bufferOf(input));
                // A constructor returns no verdict, so m_readOk plays the part that the returned
                // bool plays for maps. The test comes before rewriteStable, whose own readings
                // could raise the report count.
                if (read.m_readOk && Errors::singleton().count() > before)
                    return std::string("reported, yet the column says it read its record");
                return rewriteStable(input, [](const Bytes& bytes) {
                    C c(bufferOf(bytes));
                    return writtenBy(c);
                });
            }};
}

// Builds the table behind the table and folder sweeps: five columns, one for each data type used
// here, and four rows. Columns are asked for by name and type first, and the indexes returned are
// then used to fill each row.
std::shared_ptr<Table> sampleTable()
{
    auto table = Table::instance("Shot", 0);
    const size_t c32 = static_cast<size_t>(table->column_index("ShotID", DataType::Int32));
    const size_t c64 = static_cast<size_t>(table->column_index("FFID", DataType::Int64));
    const size_t cf = static_cast<size_t>(table->column_index("Offset", DataType::FloatIEEE));
    const size_t cd = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const size_t ct = static_cast<size_t>(table->column_index("Label", DataType::Text));
    for (int r = 0; r < 4; ++r) {
        const size_t row = static_cast<size_t>(table->row_add());
        table->putInt32(row, c32, 100 + r);
        // The values start at 5000000000, above the 32-bit range, so a 64-bit value cut to 32 bits
        // would not come back the same.
        table->putInt64(row, c64, 5000000000LL + r);
        // Multiples of 12.5 (0, 12.5, 25, 37.5) are exact in float, so rounding cannot cause a
        // difference.
        table->putFloat(row, cf, 12.5f * r);
        table->putDouble(row, cd, 512000.25 + r);
        table->putString(row, ct, "S" + std::to_string(r));
    }
    return table;
}

// Gives the record of a table as plain bytes. It supplies the good record for the table sweep and
// also serves as the equality test for tables, where two tables count as equal when their records
// match byte for byte.
Bytes tableBytes(Table& table)
{
    auto buffer = Buffer::instance(16);
    table.serialize(buffer);
    return written(buffer);
}

// Truncation matters because the same path is written for case after case: without it, a shortened
// copy would keep the tail of the longer file before it. The stream closes on return, so a reader
// that opens the file next sees all of the bytes.
void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads through stream buffer iterators, which pass on whitespace bytes that formatted input would
// skip. A file that cannot be opened gives an empty result.
Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The 28-byte table record: magic, version, empty name, the row count, the column count.
Bytes tableHeader(int64_t rows, int32_t columns)
{
    // An empty string takes 8 bytes, its length alone, so the record is 4 + 4 + 8 + 8 + 4 = 28
    // bytes. Nothing follows the column count, so a caller that claims columns must append their
    // bytes or leave the record short.
    Bytes b;
    put<int32_t>(b, 23340077);
    put<int32_t>(b, 1000);
    str(b, "");
    put<int64_t>(b, rows);
    put<int32_t>(b, columns);
    return b;
}

// The empty "Error" table of a rejected record.
std::string rejectedTable(Table& t)
{
    // Follows the convention of the checks: an empty string when all three conditions hold,
    // otherwise a text with the name and sizes found. A table with the right name but leftover
    // rows or columns still fails.
    if (t.name() != "Error" || t.row_count() != 0 || t.column_count() != 0)
        return "not the empty Error table: " + t.name() + ", " + std::to_string(t.row_count()) + " rows, "
               + std::to_string(t.column_count()) + " columns";
    return {};
}

// Reads the table of a folder whose file `damaged` holds the input, saves what it read in
// another folder and reads that again: the two tables must have the same record. The folders
// are made once per sweep child (the other files stay good), so that a case costs few file
// operations.
SweepCheck folderCheck(const std::filesystem::path& good, const std::string& damaged)
{
    // The result is dropped: the call is made for its effect before any case runs, and the check
    // calls the function again for the path.
    sweepScratch();
    return [good, damaged](const Bytes& input, int64_t) {
        // getpid is called inside the lambda, so it gives the id of the child that runs the case.
        // Children therefore work in separate folders and cannot overwrite each other's files.
        const auto base = sweepScratch() / ("child" + std::to_string(getpid()));
        const auto a = base / "Shot";
        const auto b = base / "Again";
        if (!std::filesystem::exists(a)) {
            std::filesystem::create_directories(base);
            std::filesystem::copy(good, a);
        }
        // Each case replaces the damaged file whole, so nothing of the previous case's damage
        // remains in it. The save goes to `b`, which leaves the other files of `a` as they were
        // copied. Nothing clears `b` between cases, so table_save writes over what this child's
        // previous case put there.
        writeFile(a / damaged, input);
        auto first = TableFileManager::table_read(a.string(), "Shot");
        TableFileManager(b.string(), "Shot").table_save(first);
        auto again = TableFileManager::table_read(b.string(), "Shot");
        // Walking the rows must stay bounded whatever the files claimed.
        first->column_index("Added", DataType::Int32);
        // The column is added to both tables before their records are compared. Adding it to one
        // alone would make the records differ for a reason that has nothing to do with the damage.
        again->column_index("Added", DataType::Int32);
        if (tableBytes(*first) != tableBytes(*again))
            return std::string("the table read back from its saved folder differs");
        return std::string();
    };
}

// The table folder of sampleTable in a folder made once per process, and the name of the file
// of its "ShotID" column.
const std::filesystem::path& goodFolder()
{
    // Both objects are function statics, so the first caller builds the folder and later callers
    // get the same path. `dir` comes first because the initialiser of `folder` uses it; it is also
    // destroyed last, so the reference returned stays valid while the tests run.
    static TempDir dir;
    static const std::filesystem::path folder = [] {
        const auto f = dir / "Shot";
        TableFileManager(f.string(), "Shot").table_save(sampleTable());
        return f;
    }();
    return folder;
}

// Looks the file up by the start of its name instead of spelling it out, so the sweep does not
// depend on what the table writer puts after "ShotID". rfind with position 0 is a prefix test that
// does not search the rest of the name. With no match the result is an empty string.
std::string columnFileName()
{
    for (const auto& entry : std::filesystem::directory_iterator(goodFolder()))
        if (entry.path().filename().string().rfind("ShotID", 0) == 0)
            return entry.path().filename().string();
    return {};
}

// The record to damage is the file as saved in the good folder, and the check writes each damaged
// copy under the same file name, so the rest of the folder is undamaged.
RecordKind folderKind(const std::string& file)
{
    return {file, readFile(goodFolder() / file), folderCheck(goodFolder(), file)};
}

// Mixes the two length-prefixed forms of a buffer. The empty string after the nested buffer is
// there to be read from wherever the nested one ended, so a wrong nested length shows in what
// follows it.
RecordKind bufferKind()
{
    auto buffer = Buffer::instance(16);
    buffer->putStdString("Line 12 shot 7");
    auto nested = Buffer::instance(16);
    nested->putInt32(77);
    nested->putStdString("inner");
    buffer->putBuffer(nested);
    buffer->putStdString("");
    return {"string, nested buffer, empty string", written(buffer), [](const Bytes& input, int64_t) {
                return rewriteStable(input, [](const Bytes& bytes) {
                    // The three reads are separate statements because each starts where the one
                    // before stopped, and they must follow the order of the writes. The nested
                    // buffer is passed on as read, without decoding the number and string inside
                    // it.
                    auto in = bufferOf(bytes);
                    const std::string a = in->getStdString();
                    auto inner = in->getBuffer();
                    const std::string b = in->getStdString();
                    auto out = Buffer::instance(16);
                    out->putStdString(a);
                    out->putBuffer(inner);
                    out->putStdString(b);
                    return written(out);
                });
            }};
}

// Puts one of each kind of content into the store: plain values, a list, a subtree and a buffer. A
// single record then has damage falling in each of these sections.
std::shared_ptr<DataStore> sampleStore()
{
    auto store = DataStore::instance();
    store->value_put("Velocity", "1800.5");
    store->value_put("Name", "Line 4");
    store->list_put("Files", {"a.sgy", "b.sgy"});
    store->tree_get("Job")->value_put("Step", "3");
    auto kept = Buffer::instance(16);
    kept->putInt32(42);
    kept->putStdString("payload");
    store->buffer_put("Blob", kept);
    return store;
}

// readOk and record_isStore judge the same bytes alike.
RecordKind storeKind()
{
    auto buffer = Buffer::instance(16);
    sampleStore()->serialize(buffer);
    return {"store", written(buffer), [](const Bytes& input, int64_t) {
                // Each reader gets its own buffer over the input, because reading moves a buffer's
                // position and a shared one would start the second reader in the wrong place. A
                // disagreement in either direction is a fault, and it is looked for before the
                // round trip.
                auto read = DataStore::instance(bufferOf(input), true);
                const bool isStore = DataStore::record_isStore(bufferOf(input));
                if (read->m_readOk != isStore)
                    return std::string("readOk ") + (read->m_readOk ? "true" : "false") + " but record_isStore "
                           + (isStore ? "true" : "false");
                return rewriteStable(input, [](const Bytes& bytes) {
                    auto s = DataStore::instance(bufferOf(bytes), true);
                    auto out = Buffer::instance(16);
                    s->serialize(out);
                    return written(out);
                });
            }};
}

RecordKind tableKind()
{
    // The record is kept in a variable because it is needed twice: as the bytes to damage and as
    // the reference that cutReportedCheck receives beside the round trip. The other kinds in this
    // group pass only the round trip.
    const Bytes record = tableBytes(*sampleTable());
    return {"table", record, cutReportedCheck(record, [](const Bytes& bytes) {
                Table t(bufferOf(bytes));
                // Walking the rows must stay bounded whatever the record claimed.
                t.column_index("Added", DataType::Int32);
                // The bytes returned include the column just added, so they are not meant to equal
                // the input record even when the input was read in full.
                return tableBytes(t);
            })};
}

RecordKind locationKind()
{
    // The location has a name, three coordinates, one attribute and one array, so an array record
    // lies inside the location record and damage reaches both levels. The coordinates are binary
    // fractions and come back exactly.
    auto location = std::make_shared<Location>();
    location->m_name = "Well 7";
    location->m_x = 512345.5;
    location->m_y = 6712345.25;
    location->m_z = 88.125;
    location->m_attributes["depth"] = 41.5f;
    location->m_arrays["profile"] = filled1D<Array_Float_1D>(12);
    return {"Location", writtenBy(*location), [](const Bytes& input, int64_t) {
                return rewriteStable(input, [](const Bytes& bytes) {
                    Location read(bufferOf(bytes));
                    return writtenBy(read);
                });
            }};
}

RecordKind locationListKind()
{
    // The two locations differ in shape: the first has an attribute and no array, the second an
    // array and no attribute. Damage to a length inside the first can therefore shift where the
    // second is read.
    auto location = std::make_shared<Location>();
    location->m_name = "A";
    location->m_attributes["depth"] = 41.5f;
    auto other = std::make_shared<Location>();
    other->m_name = "B";
    other->m_arrays["v"] = filled1D<Array_Float_1D>(10);
    return {"Location list", written(Location::list_toBuffer({location, other})), [](const Bytes& input, int64_t) {
                return rewriteStable(input, [](const Bytes& bytes) {
                    // The reader fills the vector passed to it, and whatever it put there is
                    // written back, including a list shorter than the damaged record claimed.
                    std::vector<std::shared_ptr<Location>> read;
                    Location::list_fromBuffer(bufferOf(bytes), read);
                    return written(Location::list_toBuffer(read));
                });
            }};
}

} // namespace


// ---- The sweep: one table of record kinds per family ----------------------------------------------

class DamagedRecordSweep : public testing::TestWithParam<SweepRow> {};

TEST_P(DamagedRecordSweep, EveryDamagedCopy)
{
    // make runs here, in the test body, and not while the suites are registered. The sample
    // records and the saved table folder are thus built only when a sweep that needs them runs.
    // kDesignedFatal is handed on to the sweep beside the kind.
    sweepKind(GetParam().make(), kDesignedFatal);
}

INSTANTIATE_TEST_SUITE_P(Buffer, DamagedRecordSweep, testing::Values(SweepRow{"StringsAndNestedBuffers", bufferKind}),
                         sweepRowName);

INSTANTIATE_TEST_SUITE_P(
    Maps, DamagedRecordSweep,
    testing::Values(
        SweepRow{"Float2D",
                 [] {
                     // The two entries have different sizes, 3 by 4 and 2 by 2, and each is a full
                     // array record behind its key, so damage in the first can move the start of
                     // the second.
                     return mapKind<Array_Float_2D>("float map", &Buffer::putMap_F_2, &Buffer::getMap_F_2,
                                                    {{"a", filled2D<Array_Float_2D>(3, 4)},
                                                     {"b", filled2D<Array_Float_2D>(2, 2)}});
                 }},
        SweepRow{"Bool2D",
                 [] {
                     return mapKind<Array_Bool_2D>("bool map", &Buffer::putMap_B_2, &Buffer::getMap_B_2,
                                                   {{"m", filled2D<Array_Bool_2D>(3, 3)},
                                                    {"n", filled2D<Array_Bool_2D>(1, 2)}});
                 }},
        SweepRow{"I32_2D",
                 [] {
                     return mapKind<Array_I32_2D>("int32 map", &Buffer::putMap_I_2, &Buffer::getMap_I_2,
                                                  {{"i", filled2D<Array_I32_2D>(2, 3)},
                                                   {"j", filled2D<Array_I32_2D>(1, 1)}});
                 }},
        SweepRow{"HashI64",
                 [] {
                     // std::map keeps its keys sorted, so going through this map gives -5, 1, 90
                     // whatever the order written here. The negative key brings bytes of 0xFF into
                     // the record.
                     return hashKind<std::map<int64_t, int64_t>>("int64 hash", &Buffer::put_hash_i64_i64,
                                                                 &Buffer::get_hash_i64_i64,
                                                                 {{1, 10}, {-5, 7}, {90, 3}});
                 }},
        SweepRow{"HashI32",
                 [] {
                     return hashKind<std::map<int32_t, int32_t>>("int32 hash", &Buffer::put_hash_i32_i32,
                                                                 &Buffer::get_hash_i32_i32, {{2, 20}, {3, -30}});
                 }}),
    sweepRowName);

INSTANTIATE_TEST_SUITE_P(DataStore, DamagedRecordSweep, testing::Values(SweepRow{"Store", storeKind}), sweepRowName);

INSTANTIATE_TEST_SUITE_P(
    Columns, DamagedRecordSweep,
    testing::Values(SweepRow{"Int32",
                             [] {
                                 // Column fillers write straight to rows 0 to 4 without adding
                                 // rows first, so the put methods have to extend the column. The
                                 // values here are -7, 3, 13, 23 and 33, which covers both signs.
                                 return columnKind<Column_Int32>("Int32", [](Column_Int32& c) {
                                     for (int r = 0; r < 5; ++r)
                                         c.putInt32(static_cast<uint64_t>(r), 10 * r - 7);
                                 });
                             }},
                    SweepRow{"Int64",
                             [] {
                                 // From row 1 on the values (7000000000 to 28000000000) need more
                                 // than 32 bits.
                                 return columnKind<Column_Int64>("Int64", [](Column_Int64& c) {
                                     for (int r = 0; r < 5; ++r)
                                         c.putInt64(static_cast<uint64_t>(r), 7000000000LL * r);
                                 });
                             }},
                    SweepRow{"Float",
                             [] {
                                 return columnKind<Column_Float>("Float", [](Column_Float& c) {
                                     for (int r = 0; r < 5; ++r)
                                         c.putFloat(static_cast<uint64_t>(r), 0.25f * r);
                                 });
                             }},
                    SweepRow{"Double",
                             [] {
                                 return columnKind<Column_Double>("Double", [](Column_Double& c) {
                                     for (int r = 0; r < 5; ++r)
                                         c.putDouble(static_cast<uint64_t>(r), 1e6 + r);
                                 });
                             }},
                    SweepRow{"Text",
                             [] {
                                 // Row r holds r characters, so the texts run from empty to "xxxx"
                                 // and the record has both an empty text and texts of different
                                 // length.
                                 return columnKind<Column_Text>("Text", [](Column_Text& c) {
                                     for (int r = 0; r < 5; ++r)
                                         c.putString(static_cast<uint64_t>(r), std::string(static_cast<size_t>(r), 'x'));
                                 });
                             }}),
    sweepRowName);

INSTANTIATE_TEST_SUITE_P(Table, DamagedRecordSweep, testing::Values(SweepRow{"Table", tableKind}), sweepRowName);

// The folder's files are read back as tables, not as folders: each damaged file is its own row.
INSTANTIATE_TEST_SUITE_P(TableFolder, DamagedRecordSweep,
                         testing::Values(SweepRow{"Catalogue", [] { return folderKind("columns.bin"); }},
                                         SweepRow{"ColumnFile", [] { return folderKind(columnFileName()); }}),
                         sweepRowName);

INSTANTIATE_TEST_SUITE_P(
    Arrays1D, DamagedRecordSweep,
    testing::Values(SweepRow{"Float", [] { return arrayKind("Array_Float_1D", filled1D<Array_Float_1D>(12)); }},
                    SweepRow{"Double", [] { return arrayKind("Array_Double_1D", filled1D<Array_Double_1D>(12)); }},
                    SweepRow{"I16", [] { return arrayKind("Array_I16_1D", filled1D<Array_I16_1D>(12)); }},
                    SweepRow{"I32", [] { return arrayKind("Array_I32_1D", filled1D<Array_I32_1D>(12)); }},
                    SweepRow{"I64", [] { return arrayKind("Array_I64_1D", filled1D<Array_I64_1D>(12)); }},
                    SweepRow{"Bool", boolArrayKind}),
    sweepRowName);

INSTANTIATE_TEST_SUITE_P(
    Arrays2D, DamagedRecordSweep,
    testing::Values(SweepRow{"Float", [] { return arrayKind("Array_Float_2D", filled2D<Array_Float_2D>(3, 4)); }},
                    SweepRow{"Double", [] { return arrayKind("Array_Double_2D", filled2D<Array_Double_2D>(3, 4)); }},
                    SweepRow{"I32", [] { return arrayKind("Array_I32_2D", filled2D<Array_I32_2D>(3, 4)); }},
                    SweepRow{"I64", [] { return arrayKind("Array_I64_2D", filled2D<Array_I64_2D>(3, 4)); }},
                    SweepRow{"Bool", [] { return arrayKind("Array_Bool_2D", filled2D<Array_Bool_2D>(3, 4)); }}),
    sweepRowName);

// The lengths 2, 3 and 4 all differ, so each length field holds its own value and the 24 elements
// cannot be confused with a cube.
INSTANTIATE_TEST_SUITE_P(
    Arrays3D, DamagedRecordSweep,
    testing::Values(
        SweepRow{"Float", [] { return arrayKind("Array_Float_3D", filled3D<Array_Float_3D>(2, 3, 4)); }},
        SweepRow{"Double", [] { return arrayKind("Array_Double_3D", filled3D<Array_Double_3D>(2, 3, 4)); }}),
    sweepRowName);

INSTANTIATE_TEST_SUITE_P(Locations, DamagedRecordSweep,
                         testing::Values(SweepRow{"Location", locationKind}, SweepRow{"List", locationListKind}),
                         sweepRowName);

// ---- Fixtures: the exact bytes of damage that once went wrong ---------------------------------

// Reading a float map whose second entry has a wrong magic returns false, keeps the first entry and
// stores no stand-in for the second.
TEST(DamagedRecordFixtures, FloatMapSecondEntryWithWrongMagic)
{
    // The map record is assembled by hand: two leading int32 fields, the entry count 2, then each
    // entry as a key and a whole array record. The count stays correct, so the reader learns of
    // the damage only on reaching the second entry.
    Bytes fixture;
    put<int32_t>(fixture, 7373701);
    put<int32_t>(fixture, 1000);
    put<int32_t>(fixture, 2);
    str(fixture, "a");
    append(fixture, writtenBy(*filled2D<Array_Float_2D>(2, 2)));
    str(fixture, "b");
    Bytes second = writtenBy(*filled2D<Array_Float_2D>(2, 2));
    // An XOR with a non-zero value always changes the byte, and the length of the record stays the
    // same. The first byte belongs to the array's magic, so all the other fields of the entry
    // remain good.
    second[0] ^= 0x5A;
    append(fixture, second);
    checkFixture("float map, second entry with a wrong magic", fixture, [](const Bytes& input, int64_t before) {
        // The conditions further down are ordered on purpose: map["a"] is reached only once count
        // has shown that the key exists, because operator[] would otherwise insert an empty
        // pointer and the access through it would fail.
        std::map<std::string, std::shared_ptr<Array_Float_2D>> map;
        if (Buffer::getMap_F_2(map, bufferOf(input)))
            return std::string("returned true");
        if (map.size() != 1 || !map.count("a") || map["a"]->m_length1 != 2)
            return std::string("the entry before the damaged one was not kept alone");
        if (!sweepCaseOutput(before).has("bad magic"))
            return std::string("no \"bad magic\" report");
        return std::string();
    });
}

TEST(DamagedRecordFixtures, StoreWithNestedBufferOfWrongMarker)
{
    // The store holds one buffer and nothing else, which keeps each section before the nested
    // buffer at a fixed size and lets the position of its marker be worked out by hand.
    auto single = DataStore::instance();
    auto kept = Buffer::instance(16);
    kept->putInt32(42);
    single->buffer_put("B", kept);
    auto one = Buffer::instance(16);
    single->serialize(one);
    Bytes fixture = written(one);
    // The marker follows the magic, version, three empty counts, the buffer count and the key.
    const size_t marker = 4 + 4 + 4 + 4 + 4 + 4 + 9;
    // The key "B" takes an 8-byte length and one character, hence 9, and the marker starts at byte
    // 24 + 9 = 33. The assertion stops the test if the layout ever changes; otherwise the next
    // step would damage some other byte and the test would check the wrong thing.
    ASSERT_EQ(fixture[marker], 0x77); // 20097655 = 0x0132AA77, little-endian
    // 0x77 becomes 0x76: one bit differs and the record keeps its length.
    fixture[marker] ^= 0x01;
    checkFixture("store, nested buffer with a wrong marker", fixture, [](const Bytes& input, int64_t before) {
        auto read = DataStore::instance(bufferOf(input), true);
        if (read->m_readOk)
            return std::string("readOk is true");
        if (DataStore::record_isStore(bufferOf(input)))
            return std::string("record_isStore is true");
        if (!sweepCaseOutput(before).has("bad magic"))
            return std::string("no \"bad magic\" report");
        return std::string();
    });
}

// A 28-byte table record claiming 2^40 rows with a refused column count, and the same with an
// unknown column type: the empty "Error" table, which column_index cannot make walk those rows.
TEST(DamagedRecordFixtures, TableRowsWithoutColumns)
{
    // The braces make the 1 a 64-bit value; shifting a plain int by 40 would be undefined. 2^40 is
    // about 1.1 million million rows, so code that walked them would run into the time bound.
    Bytes unknownType = tableHeader(int64_t{1} << 40, 1);
    put<int32_t>(unknownType, 99);
    // The 24 zero bytes leave data after the column type, so the record does not simply end there
    // and the unknown type 99 is what gets it refused.
    append(unknownType, Bytes(24, 0));
    // One check serves both fixtures, so either message is accepted. The reports are counted after
    // column_index has run, and exactly one is allowed: adding a column to the rejected table must
    // not report again.
    const SweepCheck rejected = [](const Bytes& input, int64_t before) {
        Table t(bufferOf(input));
        std::string fault = rejectedTable(t);
        if (!fault.empty())
            return fault;
        t.column_index("Kill", DataType::Int32);
        if (t.row_count() != 0)
            return std::string("rows after column_index");
        const Captured c = sweepCaseOutput(before);
        if (c.reports != 1 || !(c.has("bad length") || c.has("Bad data type")))
            return std::to_string(c.reports) + " reports";
        return std::string();
    };
    // The count of 5 is the last field of the record, so there are no bytes left from which five
    // columns could be read.
    const Bytes refused = tableHeader(int64_t{1} << 40, 5);
    ASSERT_EQ(refused.size(), 28u);
    checkFixture("28-byte table, refused column count", refused, rejected);
    checkFixture("table with an unknown column type", unknownType, rejected);
}

// A catalogue whose column count is damaged is reported as such at each reading, the catalogue in
// memory is kept, and nothing walks the rows it claims.
TEST(DamagedRecordFixtures, CatalogueWithDamagedColumnCount)
{
    // Starts from the catalogue that table_save wrote, so all but the column count is genuine. The
    // count lies at 4 + 4 + 8 + 7 + 8 = 31 and covers bytes 31 to 34.
    Bytes catalogue = readFile(goodFolder() / "columns.bin");
    // After the magic, the version, the name "Columns" and the int64 row count.
    const size_t countAt = 4 + 4 + 8 + std::string("Columns").size() + 8;
    // 0x7FFFFFFF is the largest positive int32, so a test for negative counts alone would let it
    // through. The four bytes are overwritten in place and the file keeps its size.
    const Bytes huge = le<int32_t>(0x7FFFFFFF);
    std::copy(huge.begin(), huge.end(), catalogue.begin() + static_cast<std::ptrdiff_t>(countAt));
    checkFixture("columns.bin with a damaged column count", catalogue, [](const Bytes& input, int64_t before) {
        // The folder is made inside the check and holds the damaged catalogue alone, without
        // column files. Its path is new, so the message looked for below can only come from this
        // case.
        TempDir d;
        const auto f = d / "Shot";
        std::filesystem::create_directory(f);
        writeFile(f / "columns.bin", input);
        // The order matters for the count of reports: the constructor reads the catalogue once,
        // column_list then shows what was kept in memory, and table_read reads the file a second
        // time.
        TableFileManager manager(f.string(), "Shot");
        if (!manager.column_list().empty())
            return std::string("the catalogue is not the empty one it started as");
        if (manager.table_read()->row_count() != 0)
            return std::string("rows read from a damaged catalogue");
        const Captured c = sweepCaseOutput(before);
        const std::string message = "damaged catalogue " + (f / "columns.bin").string();
        if (c.count(message) != 2 || c.reports != 2) // the constructor and table_read each read it
            return "reported " + std::to_string(c.count(message)) + " times as damaged, " + std::to_string(c.reports)
                   + " reports";
        return std::string();
    });
}

// A rejected 3-D array (a wrong magic) written and read again is still the rejected array, and the
// process goes on.
TEST(DamagedRecordFixtures, Rejected3DArrayWrittenAndReadAgain)
{
    // Two elements are enough, as the damage lies in the magic and the data is not meant to be
    // reached.
    Bytes wrongMagic = writtenBy(*filled3D<Array_Float_3D>(1, 1, 2));
    wrongMagic[0] ^= 0x10;
    checkFixture("rejected 3-D array written and read again", wrongMagic, [](const Bytes& input, int64_t before) {
        // A rejected array shows itself by a null m_data and lengths of -9999. Those values are
        // what writtenBy(first) has to cope with below.
        Array_Float_3D first(bufferOf(input));
        if (first.m_data || first.m_length1 != -9999)
            return std::string("the damaged record was not rejected");
        if (!sweepCaseOutput(before).has("bad magic"))
            return std::string("no \"bad magic\" report");
        // The count is taken after the first reading, which has reported the wrong magic. Any rise
        // from here on belongs to the two readings of the rewritten record.
        const int64_t reports = Errors::singleton().count();
        // The record of the rejected float array is read as a float array and as a double array.
        // Both must recognise it as rejected, and neither may report, because the record itself is
        // well formed.
        Array_Float_3D second(bufferOf(writtenBy(first)));
        Array_Double_3D asDouble(bufferOf(writtenBy(first)));
        if (second.m_data || second.m_length1 != -9999 || second.m_length2 != -9999 || second.m_length3 != -9999
            || asDouble.m_data || asDouble.m_length3 != -9999)
            return std::string("the rejected array's record did not read back as a rejected array");
        if (Errors::singleton().count() != reports)
            return std::string("reading the rejected array's record reported");
        if (writtenBy(second) != writtenBy(first))
            return std::string("the record changed");
        return std::string();
    });
}

// ---- The sweep itself: every way a child can end is told apart -------------------------------

TEST(DamageSweepRunner, TellsCrashesHangsAllocationsAndFatalEndsApart)
{
    // A sanitizer ends the process where an allocation fails, and reports a crash at length
    // before the child ends: neither end is what the sweep is there to tell apart.
    if (!kFailedAllocationThrows)
        GTEST_SKIP() << "a sanitizer build ends failed allocations and crashes its own way";
    // Each input is a single byte that selects one way to end in the switch below. The names match
    // the inputs by position and become the prefix of the fault texts.
    const std::vector<Bytes> inputs = {{0}, {1}, {2}, {3}, {4}, {5}, {6}};
    const std::vector<std::string> names = {"good", "crash", "hang", "huge", "designed", "other", "fault"};
    const SweepResult r = runSweep(
        inputs, names,
        [](const Bytes& input, int64_t) {
            // Inputs 0 and 6 return normally, the first with an empty string for a pass and the
            // last with a fault text. The others end the child, or keep it from ending, before a
            // result is returned.
            switch (input[0]) {
            case 1:
                std::raise(SIGSEGV);
                break;
            case 2:
                // pause returns after a signal handler has run, so the loop is what makes the
                // child hang for good. The last argument of runSweep, 1, is the bound in seconds
                // that ends it.
                for (;;)
                    pause();
            case 3: {
                // Asks for 2^30 bytes, filled with ones, which is beyond the child's address-space
                // limit. Were the allocation to succeed, the text "1" would come back as a fault
                // and the expected message below would not match.
                std::vector<char> huge(size_t{1} << 30, 1);
                return std::to_string(huge[12345]);
            }
            // There is no break here because fatal ends the process, so control does not run on
            // into the next case. The two calls differ in their message, and only "bad magic" is
            // on the list of accepted ends passed to runSweep.
            case 4:
                Errors::fatal("bad magic", __LINE__, "test");
            case 5:
                Errors::fatal("something else", __LINE__, "test");
            case 6:
                return std::string("found");
            default:
                break;
            }
            return std::string();
        },
        {"bad magic"}, 1);
    // Of the seven cases, "good" passes and "designed" is counted in fatalEnds without being a
    // fault. The other five are listed in input order, so the size must be asserted before the
    // list is indexed.
    EXPECT_EQ(r.cases, 7u);
    EXPECT_EQ(r.fatalEnds, 1u);
    ASSERT_EQ(r.faults.size(), 5u) << faultList(r);
    EXPECT_EQ(r.faults[0], "crash: crashed with signal " + std::to_string(SIGSEGV));
    EXPECT_EQ(r.faults[1], "hang: no end within 1 s");
    EXPECT_EQ(r.faults[2], "huge: allocation beyond the limit");
    EXPECT_EQ(r.faults[3], "other: the process ended (status 1) after \"something else\"");
    EXPECT_EQ(r.faults[4], "fault: found");
}

TEST(DamageSweepRunner, DamagesEveryPositionOfSmallRecordsAndSamplesLargeOnes)
{
    // Four kinds of damage at each of 100 positions give 400 copies. For the zero bytes one kind
    // has no effect and is left out, which gives 300.
    const Bytes small(100, 0x10);
    EXPECT_EQ(damagesOf(small).size(), 400u);
    const Bytes zeros(100, 0x00);
    EXPECT_EQ(damagesOf(zeros).size(), 300u); // setting a zero byte to zero changes nothing
    const Bytes large(5000, 0x10);
    const auto damages = damagesOf(large);
    // Only 256 + 512 + 64 = 832 of the 5000 positions are used, four damages each, or 3328 in all.
    // The first and last positions are still among them.
    EXPECT_EQ(damages.size(), 4u * (256 + 512 + 64));
    EXPECT_EQ(damages.front().position, 0u);
    EXPECT_EQ(damages.back().position, 4999u);
    // Truncating at 3 keeps bytes 0 to 2. Inverting flips all eight bits of the byte at position
    // 3, so 0x10 becomes 0xEF.
    EXPECT_EQ(Damage({Damage::Truncate, 3}).applyTo(small).size(), 3u);
    EXPECT_EQ(Damage({Damage::Invert, 3}).applyTo(small)[3], 0xEF);
}

// A toy record, a count and that many int32 values, read by readers of three habits: the check
// of damaged copies tells a count taken silently from a value read as stored, in any order, and
// a record that may end inside a longer one from a file that it must fill.
TEST(DamageSweepRunner, DamagedOrExactTellsDamageTakenForWholeFromValuesReadAsStored)
{
    // The record is 16 bytes, little-endian: the count 3 in bytes 0 to 3, then 10, 20 and 30
    // starting at bytes 4, 8 and 12. The byte positions changed below refer to this layout.
    Bytes record;
    put<int32_t>(record, 3);
    for (int32_t v : {10, 20, 30})
        put<int32_t>(record, v);
    // Reads the count and the values, sorted as some readers keep them; a negative count is
    // taken for none, as a lax reader does; with `report`, counts that do not fit are said.
    const auto reader = [](bool report, bool sort) {
        return [report, sort](const Bytes& input) {
            auto b = bufferOf(input);
            int32_t n = b->getInt32();
            // The sign is tested first, so the conversion to unsigned sees only counts of zero or
            // more, and the product is taken in 64 bits, where no int32 count times 4 can
            // overflow.
            if (report && (n < 0 || static_cast<uint64_t>(n) * 4 > record_bytesLeft(*b))) {
                Errors::handle("Bad count", __LINE__, "test");
                // The true in the middle flags the record as damaged. Together with the report
                // just made, this is how a reader admits that it did not get the whole record.
                return ReadBack{{}, true, {}};
            }
            std::vector<int32_t> values;
            // The loop also ends when fewer than 4 bytes remain, so a count that is too large
            // gives a short list and not a read past the end.
            for (int32_t i = 0; i < n && record_bytesLeft(*b) >= 4; ++i)
                values.push_back(b->getInt32());
            if (sort)
                std::sort(values.begin(), values.end());
            ReadBack r;
            // The count written is the number of values read, not the count found in the input.
            // That is how a silent shortfall becomes visible: the bytes written no longer match
            // the bytes read.
            put<int32_t>(r.written, static_cast<int32_t>(values.size()));
            for (int32_t v : values)
                put<int32_t>(r.written, v);
            return r;
        };
    };
    // Runs the check on a single input and returns its first fault, or an empty string for a pass,
    // so each expectation below reads as one line.
    const auto judge = [&](const Bytes& input, bool report, bool sort, RecordPlace place) {
        const SweepResult r = runSweep({input}, {"case"}, damagedOrExactCheck(record, reader(report, sort), place), {});
        return r.faults.empty() ? std::string() : r.faults.front();
    };
    Bytes value = record;
    value[8] = 0x7F; // 20 becomes 127: read as stored
    Bytes fewer = record;
    // With a count of 2 the reader stops after byte 11 and leaves the last four bytes alone.
    // Whether that is acceptable depends on the place of the record.
    fewer[0] = 2; // the last value left unread
    Bytes negative = record;
    // Byte 3 is the highest byte of the count, which becomes 0xFF000003, or -16777213.
    negative[3] = 0xFF;
    Bytes swapped; // a changed value, and the values in another order than a sorting reader keeps
    put<int32_t>(swapped, 3);
    for (int32_t v : {30, 20, 11})
        put<int32_t>(swapped, v);
    // Ten bytes hold the count, the first value and half of the second.
    const Bytes cut(record.begin(), record.begin() + 10);

    EXPECT_EQ(judge(value, false, false, RecordPlace::File), "");
    // The reader writes 11, 20, 30 where the input had 30, 20, 11, and the check still accepts it,
    // because the same values are there in another order.
    EXPECT_EQ(judge(swapped, false, true, RecordPlace::File), "") << "sorted on reading";
    EXPECT_EQ(judge(fewer, false, false, RecordPlace::Embedded), "") << "a whole shorter record";
    EXPECT_EQ(judge(fewer, false, false, RecordPlace::File),
              "case: read as whole, but what was read writes 12 bytes unlike the 16 read, from byte 12");
    // The lax reader takes no values and writes a count of 0 in 4 bytes; byte 0 is already
    // different, 0x00 against 0x03.
    EXPECT_EQ(judge(negative, false, false, RecordPlace::File),
              "case: read as whole, but what was read writes 4 bytes unlike the 16 read, from byte 0");
    EXPECT_EQ(judge(negative, true, false, RecordPlace::File), "") << "reported";
    // One whole value fits, so the reader writes a count of 1 and the value 10, which is 8 bytes.
    // An embedded record may be shorter than its input, but here the count itself differs at byte
    // 0.
    EXPECT_EQ(judge(cut, false, false, RecordPlace::Embedded),
              "case: read as whole, but what was read writes 8 bytes unlike the 10 read, from byte 0");
    // The reporting reader finds that 3 * 4 = 12 bytes are claimed and 6 are left, so it reports
    // and the cut copy passes.
    EXPECT_EQ(judge(cut, true, false, RecordPlace::Embedded), "") << "reported";
    // A flag without a report leaves the user untold.
    const SweepResult silent = runSweep({value}, {"case"}, damagedOrExactCheck(record, [](const Bytes&) {
                                            return ReadBack{{}, true, {}};
                                        }), {});
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(silent.faults.size(), 1u);
    EXPECT_EQ(silent.faults[0], "case: flagged as damaged without a report");
}
