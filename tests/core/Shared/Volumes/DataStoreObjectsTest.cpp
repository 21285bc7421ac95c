// Whole objects and small lists kept under a store key.

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "Gather/Gather.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_Sorter_SingleHeader.h"
#include "Stream/Stream_TraceSelector_Header.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Refraction/MoveoutTrendData.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// One kind of object pair: put an object with content (returning its record), get it back
// (returning the record of what was read).
struct Kind {
    std::string name;
    // std::function hides the object's type, so one loop can run kinds that share no base class
    // here.
    std::function<Bytes(DataStore&)> put;
    std::function<Bytes(DataStore&)> get;
};

// Serialized bytes stand in for equality, so two objects count as equal when they write the same
// record. That needs no comparison operator on the types, but it sees only what serialize writes.
template <class T> Bytes recordOfPtr(const std::shared_ptr<T>& object)
{
    auto buffer = Buffer::instance(16);
    object->serialize(buffer);
    return written(buffer);
}

// T has to be named by the caller, as in kind<Line>(...): it is then not deduced, which lets a
// plain lambda convert to the std::function parameter. Put and Get are deduced as pointers to
// DataStore members.
template <class T, class Put, class Get> Kind kind(const std::string& name, std::function<std::shared_ptr<T>()> make, Put put, Get get)
{
    // Both lambdas capture by value, because they are called after this function has returned and
    // its parameters are gone.
    return {name,
            [=](DataStore& store) {
                auto object = make();
                (store.*put)("k", object);
                // The record is taken from the object after the put, so it describes what the
                // caller still holds. The key "k" must match the one oneBufferStore writes.
                return recordOfPtr(object);
            },
            [=](DataStore& store) { return recordOfPtr((store.*get)("k")); }};
}

// Objects are given content that differs from their defaults, so a get that fell back to a default
// object would produce another record and fail the comparison.
std::vector<Kind> kinds()
{
    std::vector<Kind> list;
    list.push_back(kind<Grid3D>(
        "Grid3D",
        [] {
            // Two expand calls give the bounds a range, here 0 to 100 for x and 10 to 60 for y;
            // the unequal ranges would expose swapped axes.
            auto x = Bounds::instance();
            x->expand(0);
            x->expand(100);
            auto y = Bounds::instance();
            y->expand(10);
            y->expand(60);
            auto grid = std::make_shared<Grid3D>();
            grid->create(25, x, y);
            return grid;
        },
        &DataStore::buffer_Grid3D_put, &DataStore::buffer_Grid3D_get));
    list.push_back(kind<ModelGrid>(
        "ModelGrid",
        [] {
            auto grid = std::make_shared<ModelGrid>();
            grid->set(-100, -50, 25, 30, 7, 4);
            return grid;
        },
        &DataStore::buffer_ModelGrid_put, &DataStore::buffer_ModelGrid_get));
    list.push_back(kind<Line>(
        "Line", [] { return std::make_shared<Line>(1.5, 2, 30, -4); }, &DataStore::buffer_Line_put,
        &DataStore::buffer_Line_get));
    list.push_back(kind<Bounds>(
        "Bounds",
        [] {
            auto bounds = Bounds::instance();
            bounds->expand(-3.5);
            bounds->expand(12);
            return bounds;
        },
        &DataStore::buffer_Bounds_put, &DataStore::buffer_Bounds_get));
    list.push_back(kind<Polygon>(
        "Polygon",
        [] {
            auto polygon = std::make_shared<Polygon>();
            polygon->add(0, 0);
            polygon->add(10, 0);
            polygon->add(5, 8);
            return polygon;
        },
        &DataStore::buffer_Polygon_put, &DataStore::buffer_Polygon_get));
    list.push_back(kind<Table>(
        "Table",
        [] {
            auto table = Table::instance("Shot", 3);
            table->column_index("Easting", DataType::Float64);
            table->column_index("Name", DataType::Text);
            // Columns are addressed by order of creation: 0 is Easting, 1 is Name. Only one cell
            // of each is set, so untouched cells of the three rows also have to survive the
            // record.
            table->putDouble(2, 0, 12.25);
            table->putString(1, 1, "A7");
            return table;
        },
        &DataStore::buffer_Table_put, &DataStore::buffer_Table_get));
    list.push_back(kind<Gather>(
        "Gather",
        [] {
            auto gather = Gather::instance();
            // The header's index has to be obtained from the dictionary first, since
            // putHeader_Double addresses the value by it. The three traces then get offsets 0, 100
            // and 200.
            const int32_t offset = gather->m_dictionary->index("Trace", "Offset", DataType::Float64);
            for (int i = 0; i < 3; ++i)
                gather->appendTrace()->putHeader_Double(offset, 100.0 * i);
            return gather;
        },
        &DataStore::buffer_Gather_put, &DataStore::buffer_Gather_get));
    list.push_back(kind<Branch>(
        "Branch",
        [] {
            auto branch = std::make_shared<Branch>();
            auto location = std::make_shared<BranchLocation>(100, 0);
            location->m_enabled->put(1, true);
            location->m_velocities->put(1, 1500.0f);
            branch->m_list.push_back(location);
            return branch;
        },
        &DataStore::buffer_Branch_put, &DataStore::buffer_Branch_get));
    // Written out by hand because this get takes a second argument, the shared data, and so does
    // not fit the one-argument call made in kind().
    list.push_back({"StreamItemSequence",
                    [](DataStore& store) {
                        auto shared = std::make_shared<StreamSharedData>();
                        auto options = DataStore::instance();
                        options->value_put("Column", "Offset");
                        auto sequence = std::make_shared<StreamItemSequence>();
                        sequence->add(std::make_shared<Stream_TraceSelector_Header>(shared, options));
                        // One item with an option set and one with an empty option store, so both
                        // forms, and the order of the items, pass through the record.
                        sequence->add(std::make_shared<Stream_Sorter_SingleHeader>(shared, DataStore::instance()));
                        store.buffer_StreamItemSequence_put("k", sequence);
                        return recordOfPtr(sequence);
                    },
                    [](DataStore& store) {
                        // The items are rebuilt on a fresh StreamSharedData, so the records can
                        // match only if nothing in them depends on the instance used for the put.
                        return recordOfPtr(
                            store.buffer_StreamItemSequence_get("k", std::make_shared<StreamSharedData>()));
                    }});
    list.push_back(kind<MoveoutTrendData>(
        "MoveoutTrendData",
        [] {
            auto trend = std::make_shared<MoveoutTrendData>();
            trend->add(10, 20, 300);
            trend->add(-5, 7, 50);
            return trend;
        },
        &DataStore::buffer_MoveoutTrendData_put, &DataStore::buffer_MoveoutTrendData_get));
    list.push_back(kind<Array_I32_1D>(
        "IARR1",
        [] {
            // Lengths 12 and 14 are chosen apart from 10, the length a missing key gives, so a
            // default array cannot pass for the stored one.
            auto a = std::make_shared<Array_I32_1D>(12);
            a->put(3, -7);
            return a;
        },
        &DataStore::buffer_IARR1_put, &DataStore::buffer_IARR1_get));
    list.push_back(kind<Array_Double_1D>(
        "DARR1",
        [] {
            auto a = std::make_shared<Array_Double_1D>(12);
            // Index 11 is the last element, so a record cut short by one would be noticed.
            a->put(11, 2.5);
            return a;
        },
        &DataStore::buffer_DARR1_put, &DataStore::buffer_DARR1_get));
    list.push_back(kind<Array_Float_1D>(
        "FARR1",
        [] {
            auto a = std::make_shared<Array_Float_1D>(14);
            a->put(13, 0.5f);
            return a;
        },
        &DataStore::buffer_FARR1_put, &DataStore::buffer_FARR1_get));
    list.push_back(kind<Array_Float_2D>(
        "FARR2",
        [] {
            // Unequal sides reveal swapped dimensions, and the value sits in the last cell, (2, 3)
            // of 3 by 4. The other two-dimensional arrays below follow the same pattern.
            auto a = std::make_shared<Array_Float_2D>(3, 4);
            a->put(2, 3, 9.5f);
            return a;
        },
        &DataStore::buffer_FARR2_put, &DataStore::buffer_FARR2_get));
    list.push_back(kind<Array_Double_2D>(
        "DARR2",
        [] {
            auto a = std::make_shared<Array_Double_2D>(2, 5);
            a->put(1, 4, -3.25);
            return a;
        },
        &DataStore::buffer_DARR2_put, &DataStore::buffer_DARR2_get));
    list.push_back(kind<Array_Bool_2D>(
        "BARR2",
        [] {
            auto a = std::make_shared<Array_Bool_2D>(3, 2);
            a->put(2, 1, true);
            return a;
        },
        &DataStore::buffer_BARR2_put, &DataStore::buffer_BARR2_get));
    return list;
}

// Gives the record of the whole store, not of one entry. Applied to an empty DataStore it also
// supplies the option record of a stream item.
Bytes storeBytes(const DataStore& store)
{
    auto buffer = Buffer::instance(16);
    store.serialize(buffer);
    return written(buffer);
}

// A store holding one buffer under "k": header, three empty sections, one buffer entry.
Bytes oneBufferStore(const Bytes& payload)
{
    Bytes b;
    put<int32_t>(b, 30922109);
    put<int32_t>(b, 1000);
    put<int32_t>(b, 0);
    put<int32_t>(b, 0);
    put<int32_t>(b, 0);
    // This count opens the buffer section. The entry follows as key, marker, length and payload,
    // in that order, and a reader has to meet them so.
    put<int32_t>(b, 1);
    str(b, "k");
    put<int32_t>(b, 20097655);
    // The length takes 8 bytes although the counts above take 4; a list holding the single double
    // 1.5 gives 16 here.
    put<int64_t>(b, static_cast<int64_t>(payload.size()));
    append(b, payload);
    return b;
}

// Turns prepared bytes into the form DataStore::instance and buffer_put accept, which lets a test
// feed in records that no put would produce.
std::shared_ptr<Buffer> bufferOf(const Bytes& bytes)
{
    return std::make_shared<Buffer>(bytes.data(), bytes.size());
}

} // namespace

TEST(DataStoreObjects, EveryKindRoundTripsByteForByte)
{
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        // Reports are counted, not captured, so that failures below stay visible.
        const int64_t reportsBefore = Errors::singleton().count();
        DataStore store;
        const Bytes record = k.put(store);
        // An empty record would let the comparisons below hold without proving anything, so the
        // test stops here.
        ASSERT_FALSE(record.empty());
        // The store holds exactly the object's record, its nested length the record's size.
        const Bytes first = storeBytes(store);
        EXPECT_EQ(first, oneBufferStore(record));

        // A get straight after the put leaves the cursor at the record's end.
        EXPECT_EQ(k.get(store), record);
        // Reading must not change what the store writes afterwards.
        EXPECT_EQ(storeBytes(store), first);

        // Through the store's own record and back.
        auto read = DataStore::instance(bufferOf(first), true);
        // The first get here has to decode plain bytes, since this store never saw the object. The
        // second shows that a get can be repeated and does not depend on where the first one left
        // the cursor.
        EXPECT_EQ(k.get(*read), record);
        EXPECT_EQ(k.get(*read), record);
        EXPECT_EQ(storeBytes(*read), first);
        // The whole trip, including both reads from the record, must go without a single new
        // report.
        EXPECT_EQ(Errors::singleton().count(), reportsBefore);
    }
}

TEST(DataStoreObjects, NullObjectsStoreNothing)
{
    const Captured out = capture([] {
        DataStore store;
        store.buffer_Grid3D_put("k", nullptr);
        store.buffer_ModelGrid_put("k", nullptr);
        store.buffer_Line_put("k", nullptr);
        store.buffer_Bounds_put("k", nullptr);
        store.buffer_Polygon_put("k", nullptr);
        store.buffer_Table_put("k", nullptr);
        store.buffer_Gather_put("k", nullptr);
        store.buffer_StreamItemSequence_put("k", nullptr);
        store.buffer_Branch_put("k", nullptr);
        store.buffer_MoveoutTrendData_put("k", nullptr);
        store.buffer_IARR1_put("k", nullptr);
        store.buffer_DARR1_put("k", nullptr);
        store.buffer_FARR1_put("k", nullptr);
        store.buffer_FARR2_put("k", nullptr);
        store.buffer_DARR2_put("k", nullptr);
        store.buffer_BARR2_put("k", nullptr);
        // The puts must not even leave an empty entry behind, because a later get would then find
        // a key instead of giving its default.
        EXPECT_TRUE(store.buffer_keys().empty());
    });
    EXPECT_EQ(out.reports, 0) << out.out;
}

TEST(DataStoreObjects, MissingKeyGivesDefaultsAndStoresNothing)
{
    DataStore store;
    // An unrelated entry makes the store non-empty, so the key comparison at the end notices both
    // an entry added by a get and one lost.
    store.buffer_put("other", Buffer::instance(4));
    const auto keys = store.buffer_keys();
    const Captured out = capture([&] {
        auto line = store.buffer_Line_get("k");
        // Inside the lambda an ASSERT leaves only the lambda, so the checks after the capture
        // still run.
        ASSERT_TRUE(line);
        EXPECT_EQ(std::vector<double>({line->m_x1, line->m_y1, line->m_x2, line->m_y2}),
                  std::vector<double>({0, 0, 1, 1}));
        auto table = store.buffer_Table_get("k");
        ASSERT_TRUE(table);
        EXPECT_EQ(table->name(), "NoName");
        EXPECT_EQ(table->row_count(), 0u);

        // The other object kinds: their default object, never null.
        const Bytes defaultGrid3D = recordOfPtr(std::make_shared<Grid3D>());
        // Comparing with the record of a default-constructed object pins the default without
        // listing its fields here.
        EXPECT_EQ(recordOfPtr(store.buffer_Grid3D_get("k")), defaultGrid3D);
        EXPECT_EQ(recordOfPtr(store.buffer_Bounds_get("k")), recordOfPtr(std::make_shared<Bounds>()));
        EXPECT_EQ(recordOfPtr(store.buffer_Polygon_get("k")), recordOfPtr(std::make_shared<Polygon>()));
        EXPECT_EQ(recordOfPtr(store.buffer_ModelGrid_get("k")), recordOfPtr(std::make_shared<ModelGrid>()));
        EXPECT_EQ(recordOfPtr(store.buffer_Gather_get("k")), recordOfPtr(std::make_shared<Gather>()));
        auto sequence = store.buffer_StreamItemSequence_get("k", std::make_shared<StreamSharedData>());
        ASSERT_TRUE(sequence);
        EXPECT_TRUE(sequence->m_items.empty());
        // A missing key is not a failed read: readOk stays true, unlike for a record that was
        // found but could not be read whole.
        EXPECT_TRUE(sequence->readOk());
        EXPECT_EQ(recordOfPtr(store.buffer_Branch_get("k")), recordOfPtr(std::make_shared<Branch>()));
        EXPECT_EQ(recordOfPtr(store.buffer_MoveoutTrendData_get("k")),
                  recordOfPtr(std::make_shared<MoveoutTrendData>()));

        // The arrays: what their readers give for a rejected record.
        for (const auto& a1 : {store.buffer_IARR1_get("k")->length(), store.buffer_DARR1_get("k")->length(),
                               store.buffer_FARR1_get("k")->length()})
            EXPECT_EQ(a1, 10u);
        // Fallback arrays have 10 elements, and the loop checks that they are zero and not merely
        // allocated.
        auto i1 = store.buffer_IARR1_get("k");
        auto d1 = store.buffer_DARR1_get("k");
        auto f1 = store.buffer_FARR1_get("k");
        for (int32_t i = 0; i < 10; ++i) {
            EXPECT_EQ(i1->get(i), 0);
            EXPECT_EQ(d1->get(i), 0.0);
            EXPECT_EQ(f1->get(i), 0.0f);
        }
        auto f2 = store.buffer_FARR2_get("k");
        auto d2 = store.buffer_DARR2_get("k");
        auto b2 = store.buffer_BARR2_get("k");
        // The fallback sides are 22 by 22 for float and double but 11 by 11 for bool, so the two
        // loops below need different limits.
        EXPECT_EQ(std::vector<int32_t>({f2->m_length1, f2->m_length2, d2->m_length1, d2->m_length2}),
                  std::vector<int32_t>({22, 22, 22, 22}));
        EXPECT_EQ(std::vector<int32_t>({b2->m_length1, b2->m_length2}), std::vector<int32_t>({11, 11}));
        for (int32_t r = 0; r < 22; ++r)
            for (int32_t c = 0; c < 22; ++c) {
                // ASSERT instead of EXPECT, so a wrong array fails once and not up to 484 times.
                ASSERT_EQ(f2->get(r, c), 0.0f);
                ASSERT_EQ(d2->get(r, c), 0.0);
            }
        for (int32_t r = 0; r < 11; ++r)
            for (int32_t c = 0; c < 11; ++c)
                ASSERT_FALSE(b2->get(r, c));
    });
    EXPECT_EQ(out.reports, 0) << out.out;
    // The gets above hand out defaults without saving them under "k".
    EXPECT_EQ(store.buffer_keys(), keys);
}

TEST(DataStoreObjects, SequenceNotReadWholeKeepsTheStoredRecord)
{
    // A record naming an item this library cannot make, inside a store read from its record.
    Bytes record;
    put<int32_t>(record, 3343366);
    put<int32_t>(record, 1000);
    // Two items are announced. Each consists of its class name followed by the record of its
    // option store, here an empty one.
    put<int32_t>(record, 2);
    str(record, "Stream_Foo");
    append(record, storeBytes(DataStore()));
    str(record, "Stream_Sorter_SingleHeader");
    append(record, storeBytes(DataStore()));
    const Bytes first = oneBufferStore(record);
    auto store = DataStore::instance(bufferOf(first), true);

    auto shared = std::make_shared<StreamSharedData>();
    std::shared_ptr<StreamItemSequence> sequence;
    const Captured read = capture([&] { sequence = store->buffer_StreamItemSequence_get("k", shared); });
    EXPECT_EQ(read.reports, 1) << read.out;
    EXPECT_FALSE(sequence->readOk());
    // The unknown first item is dropped and the sorter after it is still read, so one item remains
    // of the two announced.
    ASSERT_EQ(sequence->m_items.size(), 1u);
    // The stored bytes still hold both items. Had the get replaced them with the shortened
    // sequence, the unknown item would be lost at the next save.
    EXPECT_EQ(storeBytes(*store), first);

    // Stored again by a caller that did not check: the record stays what it was.
    const Captured written = capture([&] { store->buffer_StreamItemSequence_put("k", sequence); });
    EXPECT_EQ(written.reports, 1) << written.out;
    // The put looks at the sequence's failed read state, refuses with one report and keeps the
    // complete record.
    EXPECT_EQ(storeBytes(*store), first);

    // A wrong magic likewise.
    Bytes foreign = record;
    // The magic 3343366 is 0x00330406, so its first byte in the record is 06; 07 makes it foreign
    // while the rest stays intact.
    foreign[0] = 0x07;
    auto other = DataStore::instance(bufferOf(oneBufferStore(foreign)), true);
    const Captured bad = capture([&] { sequence = other->buffer_StreamItemSequence_get("k", shared); });
    // Comparing the whole list shows that reading stops at the magic: no further message about the
    // items behind it.
    EXPECT_EQ(bad.fileMessages(), std::vector<std::string>({"Gather/stream: BAD MAGIC"}));
    EXPECT_TRUE(sequence->m_items.empty());
    EXPECT_EQ(storeBytes(*other), oneBufferStore(foreign));
}

TEST(DataStoreObjects, ListOfDoubles)
{
    DataStore store;
    store.buffer_vector_double_put("k", {1.5});
    // Four bytes of magic, a 4-byte count of 1, then 1.5 as a little-endian double: 16 bytes in
    // all.
    const Bytes expected = {0x92, 0x13, 0x06, 0x00, 0x01, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf8, 0x3f};
    EXPECT_EQ(storeBytes(store), oneBufferStore(expected));
    EXPECT_EQ(store.buffer_vector_double_get("k"), std::vector<double>({1.5}));

    // A second put under the same key replaces the list. Reading it from a copy of the store's
    // bytes forces a real decode.
    store.buffer_vector_double_put("k", {-2.0, 0.0, 7.25});
    auto read = DataStore::instance(bufferOf(storeBytes(store)), true);
    EXPECT_EQ(read->buffer_vector_double_get("k"), std::vector<double>({-2.0, 0.0, 7.25}));
    EXPECT_TRUE(read->buffer_vector_double_get("missing").empty());
    // An empty answer for a missing key must not create that key.
    EXPECT_FALSE(read->buffer_exists("missing"));

    store.buffer_vector_double_put("k", {});
    EXPECT_TRUE(store.buffer_vector_double_get("k").empty());

    struct Case {
        const char* name;
        Bytes record;
        const char* message;
    };
    Bytes badMagic = expected;
    badMagic[0] = 0x93;
    Bytes tooMany = expected;
    // The count now claims two doubles, 16 bytes, while only 8 are left. It has to be checked
    // against the rest of the buffer before anything is read.
    tooMany[4] = 0x02;
    // The six-byte record has its magic intact but only half of the count, and is expected to give
    // the same message as a wrong magic.
    const Case cases[] = {
        {"damaged magic", badMagic, "Bad magic"},
        {"count beyond the bytes left", tooMany, "bad count"},
        {"cut before the count", Bytes(expected.begin(), expected.begin() + 6), "Bad magic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore damaged;
        damaged.buffer_put("k", bufferOf(c.record));
        // The 99 is there to be overwritten, so an empty vector afterwards is the result of the
        // call and not the starting state.
        std::vector<double> values = {99};
        const Captured out = capture([&] { values = damaged.buffer_vector_double_get("k"); });
        EXPECT_TRUE(values.empty());
        EXPECT_EQ(out.reports, 1);
        EXPECT_EQ(out.count(c.message), 1) << out.out;
    }
}

TEST(DataStoreObjects, ListOfStringPairs)
{
    DataStore store;
    store.buffer_ListPairStr_put("k", {});
    // This list has no magic of its own: an empty one is just a 4-byte count of zero.
    EXPECT_EQ(storeBytes(store), oneBufferStore({0, 0, 0, 0}));
    EXPECT_TRUE(store.buffer_ListPairStr_get("k").empty());

    store.buffer_ListPairStr_put("k", {{"a", "bc"}});
    Bytes expected = {0x01, 0x00, 0x00, 0x00};
    // A string is a 4-byte marker, a 4-byte length and its characters without a terminator: "a"
    // takes 9 bytes, "bc" 10.
    append(expected, {0x49, 0xc7, 0x0c, 0x00, 0x01, 0x00, 0x00, 0x00, 0x61});
    append(expected, {0x49, 0xc7, 0x0c, 0x00, 0x02, 0x00, 0x00, 0x00, 0x62, 0x63});
    EXPECT_EQ(storeBytes(store), oneBufferStore(expected));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(store.buffer_ListPairStr_get("k"), (Pairs{{"a", "bc"}}));

    // Empty strings on either side must survive as strings of length 0 and not shift the pairing;
    // the order of pairs matters too.
    const Pairs several = {{"x", ""}, {"", "y"}, {"Offset", "Trace"}};
    store.buffer_ListPairStr_put("k", several);
    auto read = DataStore::instance(bufferOf(storeBytes(store)), true);
    EXPECT_EQ(read->buffer_ListPairStr_get("k"), several);
    EXPECT_TRUE(read->buffer_ListPairStr_get("missing").empty());
    EXPECT_FALSE(read->buffer_exists("missing"));

    // The count claims 127 pairs where the bytes hold one.
    Bytes tooMany = expected;
    tooMany[0] = 0x7f;
    // Without its last byte the string "bc" still claims length 2 with one character left.
    Bytes cutString(expected.begin(), expected.end() - 1);
    Bytes badMarker = expected;
    // Byte 4 is the first after the count, so this damages the marker of the first string.
    badMarker[4] = 0x48;
    // The last record, two bytes long, cannot even hold the count. All four must end in an empty
    // list and exactly one report, whatever part had been read by then.
    for (const Bytes& record : {tooMany, cutString, badMarker, Bytes{1, 0}}) {
        DataStore damaged;
        damaged.buffer_put("k", bufferOf(record));
        Pairs pairs = {{"q", "q"}};
        const Captured out = capture([&] { pairs = damaged.buffer_ListPairStr_get("k"); });
        EXPECT_TRUE(pairs.empty());
        EXPECT_EQ(out.reports, 1) << out.out;
    }
}

TEST(DataStoreObjects, DamagedListsKeepTheStoredRecord)
{
    // A list get that rejects its record leaves that record as it was: the store still writes it
    // whole, as it does a sequence that does not read whole.
    const Bytes doubles = {0x92, 0x13, 0x06, 0x00, 0x02, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf8, 0x3f};
    // The base record already claims two doubles but holds one. This copy breaks the magic as
    // well, so the rejection comes at an earlier step.
    Bytes badMagic = doubles;
    badMagic[0] = 0x93;
    Bytes pairs = {0x01, 0x00, 0x00, 0x00, 0x49, 0xc7, 0x0c, 0x00, 0x01, 0x00, 0x00, 0x00, 0x61};
    // The second string claims two characters but only 62 follows, so reading fails after the
    // first string has been taken.
    append(pairs, {0x49, 0xc7, 0x0c, 0x00, 0x02, 0x00, 0x00, 0x00, 0x62});
    Bytes pairsTooMany = pairs;
    pairsTooMany[0] = 0x7f;
    struct Case {
        const char* name;
        Bytes record;
        // Wrapping the call lets one table cover both list types. The returned list is ignored, as
        // only the state of the store counts here.
        std::function<void(DataStore&)> get;
    };
    const auto getDoubles = [](DataStore& store) { store.buffer_vector_double_get("k"); };
    const auto getPairs = [](DataStore& store) { store.buffer_ListPairStr_get("k"); };
    const Case cases[] = {
        {"doubles, count beyond the bytes left", doubles, getDoubles},
        {"doubles, damaged magic", badMagic, getDoubles},
        {"pairs, string cut short", pairs, getPairs},
        {"pairs, count beyond the bytes left", pairsTooMany, getPairs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataStore damaged;
        damaged.buffer_put("k", bufferOf(c.record));
        const Captured out = capture([&] { c.get(damaged); });
        EXPECT_EQ(out.reports, 1) << out.out;
        // The comparison covers the damaged bytes too: a rejected record must go out exactly as it
        // came in, neither shortened nor replaced by an empty list.
        EXPECT_EQ(storeBytes(damaged), oneBufferStore(c.record));
    }
}
