/*
 * Pins down how a DataStore behaves in memory and as a serialized record. The first tests fix the
 * record's exact bytes, the text conversions and the rules for missing, empty and null arguments.
 * Later ones write a store to a Buffer, damage the bytes at known offsets and read them back,
 * looking at m_readOk, the entries kept and the captured reports. The last two hold record_isStore
 * to the reader's verdict, first on listed cases and then on seeded random damage. Reading starts
 * at the buffer's cursor, so a buffer just written has to be rewound first.
 */
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// Copies from the start of the allocation whatever the cursor says, so count must not exceed the
// buffer's length. This is what lets a test look at a record's bytes without moving the cursor.
std::vector<unsigned char> bytesOf(const Buffer& buffer, uint64_t count)
{
    return std::vector<unsigned char>(buffer.m_array, buffer.m_array + count);
}

// Serializes into a buffer of its own, so the bytes begin with the record and its offsets can be
// used as plain indexes. The tests compare stores by comparing these bytes.
std::vector<unsigned char> recordOf(const DataStore& store, uint64_t initialSize = 0)
{
    auto buffer = Buffer::instance(initialSize);
    store.serialize(buffer);
    return written(buffer);
}

// Overwrites four bytes in the host's byte order, so it suits records written without m_swap.
// memcpy is needed because texts of odd length leave words at unaligned offsets, such as 25 or 73.
// The four bytes must lie inside the vector; nothing here checks that.
void patchInt32(std::vector<unsigned char>& bytes, size_t at, int32_t v)
{
    std::memcpy(bytes.data() + at, &v, 4);
}

// The same for the eight-byte length of a stored buffer, the one 64-bit field the tests patch.
void patchInt64(std::vector<unsigned char>& bytes, size_t at, int64_t v)
{
    std::memcpy(bytes.data() + at, &v, 8);
}

} // namespace

TEST(DataStore, RecordBytes)
{
    DataStore store;
    store.value_put("a", "b");
    auto buffer = Buffer::instance(0);
    store.serialize(buffer);
    // Magic, version and value count take 12 bytes. Each text is a marker, a length and its
    // characters, here 4 + 4 + 1 = 9 bytes, once for the key and once for the value. The last 12
    // zero bytes are the list, child and buffer counts, giving 12 + 18 + 12 = 42.
    const std::vector<unsigned char> expected = {
        0x7D, 0xD5, 0xD7, 0x01, 0xE8, 0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x49, 0xC7, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x61,
        0x49, 0xC7, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x62,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(buffer->m_position, 42u);
    EXPECT_EQ(bytesOf(*buffer, 42), expected);

    // Keys go in byte order: upper case before lower case.
    store.value_put("B", "c");
    const auto twoKeys = recordOf(store);
    // A second one-character pair adds two texts of 9 bytes: 42 + 18 = 60. The first key's
    // character is at 12 + 8 = 20, the second's one pair later at 38.
    ASSERT_EQ(twoKeys.size(), 60u);
    EXPECT_EQ(twoKeys[8], 2);
    EXPECT_EQ(twoKeys[20], 'B');
    EXPECT_EQ(twoKeys[38], 'a');

    // Big-endian target: the integers are reversed, the characters are not.
    auto swapped = Buffer::instance(0);
    // The flag has to be set before anything is written, since it governs how each integer is laid
    // down.
    swapped->m_swap = true;
    DataStore one;
    one.value_put("a", "b");
    one.serialize(swapped);
    const std::vector<unsigned char> head = {0x01, 0xD7, 0xD5, 0x7D, 0x00, 0x00, 0x03, 0xE8,
                                             0x00, 0x00, 0x00, 0x01, 0x00, 0x0C, 0xC7, 0x49,
                                             0x00, 0x00, 0x00, 0x01, 0x61};
    EXPECT_EQ(bytesOf(*swapped, head.size()), head);
    // The same buffer still has m_swap set, so after the rewind the reader turns the integers
    // back.
    swapped->m_position = 0;
    auto back = DataStore::instance(swapped, true);
    EXPECT_TRUE(back->m_readOk);
    EXPECT_EQ(back->value_get("a"), "b");
}

// The record check reads the words in the buffer's byte order, from its cursor.
TEST(DataStore, RecordCheckReadsTheBufferByteOrderFromTheCursor)
{
    DataStore store;
    store.value_put("a", "b");
    store.list_put("l", {"x", "yz"});
    store.tree_get("child")->value_put("k", "v");
    auto blob = Buffer::instance(4);
    blob->putInt32(7);
    // With this the record holds all four kinds of entry, so the check has to walk through each
    // kind to find the end.
    store.buffer_put("blob", blob);
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        auto buffer = Buffer::instance(0);
        buffer->m_swap = swap;
        buffer->putInt32(99); // the record starts after this word
        store.serialize(buffer);
        // The word 99 takes the first 4 bytes, so the record occupies bytes 4 to end and is end -
        // 4 bytes long.
        const uint64_t end = buffer->m_position;
        buffer->m_position = 4;
        EXPECT_TRUE(DataStore::record_isStore(buffer));
        // With the flag flipped the first word no longer reads as the magic, so the same bytes are
        // refused.
        buffer->m_swap = !swap;
        EXPECT_FALSE(DataStore::record_isStore(buffer));
        buffer->m_swap = swap;
        // At cursor 0 the check meets the 99 instead of the magic. This shows that it does not
        // search ahead for a record.
        buffer->m_position = 0;
        EXPECT_FALSE(DataStore::record_isStore(buffer));
        // A cursor beyond the allocation must give a plain refusal, not a read out of bounds.
        buffer->m_position = buffer->m_arrayLength + 1;
        EXPECT_FALSE(DataStore::record_isStore(buffer));
        // Cut by one byte: no longer whole.
        auto cut = std::make_shared<Buffer>(buffer->m_array + 4, end - 5);
        cut->m_swap = swap;
        EXPECT_FALSE(DataStore::record_isStore(cut));
        // The counterpart to the cut: exactly end - 4 bytes with nothing after them are accepted,
        // so the check needs no spare bytes behind the record.
        auto exact = std::make_shared<Buffer>(buffer->m_array + 4, end - 4);
        exact->m_swap = swap;
        EXPECT_TRUE(DataStore::record_isStore(exact));
    }
}

// A getter on a missing key writes the default as text and answers from that text. Doubles keep
// six decimals, so a default of 1e-9 is stored as 0.000000 and comes back as 0. The range getters
// store the default unclamped and clamp only the result: 50 within 0 to 10 stores 50 and returns
// 10. With the bounds reversed, 10 and 0, the upper one wins and gives 0.
TEST(DataStore, TypedGettersStoreTheirDefault)
{
    struct Case {
        const char* what;
        std::function<double(DataStore&)> call;
        double result;
        const char* stored;
    };
    const Case cases[] = {
        {"double 0.1", [](DataStore& s) { return s.value_getDouble("k", 0.1); }, 0.1, "0.100000"},
        {"double 1e-9", [](DataStore& s) { return s.value_getDouble("k", 1e-9); }, 0.0, "0.000000"},
        {"int32", [](DataStore& s) { return s.value_getInt32("k", -3); }, -3, "-3"},
        {"int64", [](DataStore& s) { return double(s.value_getInt64("k", int64_t(1) << 40)); },
         double(int64_t(1) << 40), "1099511627776"},
        {"bool", [](DataStore& s) { return double(s.value_getBool("k", true)); }, 1, "1"},
        {"int range", [](DataStore& s) { return s.value_getInt32_Range("k", 50, 0, 10); }, 10, "50"},
        {"int range min>max", [](DataStore& s) { return s.value_getInt32_Range("k", 5, 10, 0); }, 0, "5"},
        {"double range", [](DataStore& s) { return s.value_getDouble_Range("k", -1.5, 0, 1); }, 0, "-1.500000"},
        {"put double", [](DataStore& s) { s.value_putDouble("k", 2.5); return 0.0; }, 0, "2.500000"},
        {"put bool", [](DataStore& s) { s.value_putBool("k", false); return 0.0; }, 0, "0"},
        {"put int64", [](DataStore& s) { s.value_putInt64("k", -(int64_t(1) << 40)); return 0.0; }, 0,
         "-1099511627776"},
    };
    for (const auto& c : cases) {
        // A fresh store for each case keeps the key missing, which is what makes the getter use
        // its default.
        DataStore store;
        EXPECT_EQ(c.call(store), c.result) << c.what;
        // The fallback "unset" would show up here if the call had stored nothing.
        EXPECT_EQ(store.value_get("k", "unset"), c.stored) << c.what;
    }

    DataStore store;
    // The first call stores "Error" under the key, so the second finds a value and its own default
    // has no effect.
    EXPECT_EQ(store.value_get("missing"), "Error");
    EXPECT_EQ(store.value_get("missing", "other"), "Error");
    EXPECT_EQ(store.value_getInt32("missing", 4), 4) << "bad text falls back to the default";
    EXPECT_EQ(store.value_get("missing"), "Error") << "a failed conversion changes nothing";
}

// Parsing takes the longest leading number and ignores the rest, so 12abc gives 12 and 0x10 gives
// 0. Numbers out of range stop at the type's limit instead of wrapping. Text with no leading
// number gives the default, and the stored text stays as it was.
TEST(DataStore, TypedGettersParseStoredText)
{
    const int32_t i32max = std::numeric_limits<int32_t>::max();
    const int32_t i32min = std::numeric_limits<int32_t>::min();
    struct IntCase {
        const char* text;
        int32_t expected;
    };
    for (const auto& c : std::vector<IntCase>{{"12abc", 12}, {"3.9", 3}, {"  -7", -7}, {"+5", 5},
                                              {"99999999999", i32max}, {"-99999999999", i32min},
                                              {"Error", 77}, {"", 77}, {"abc12", 77}, {"0x10", 0}}) {
        DataStore store;
        store.value_put("k", c.text);
        EXPECT_EQ(store.value_getInt32("k", 77), c.expected) << c.text;
        EXPECT_EQ(store.value_get("k"), c.text);
    }

    struct Int64Case {
        const char* text;
        int64_t expected;
    };
    for (const auto& c : std::vector<Int64Case>{{"99999999999", 99999999999LL},
                                                {"99999999999999999999", std::numeric_limits<int64_t>::max()},
                                                {"-4.7", -4}, {"x", 5}}) {
        DataStore store;
        store.value_put("k", c.text);
        EXPECT_EQ(store.value_getInt64("k", 5), c.expected) << c.text;
    }

    struct DoubleCase {
        const char* text;
        double expected;
    };
    // Overflow ends at the largest finite double, not at infinity, so callers get a finite number
    // even for 1e999. A lone point has no digits and counts as no number.
    for (const auto& c : std::vector<DoubleCase>{{"2.5", 2.5}, {"1e3x", 1000.0}, {" -0.125", -0.125},
                                                 {"1e999", DBL_MAX}, {"-1e999", -DBL_MAX},
                                                 {"Error", 0.25}, {".", 0.25}}) {
        DataStore store;
        store.value_put("k", c.text);
        EXPECT_EQ(store.value_getDouble("k", 0.25), c.expected) << c.text;
    }

    struct BoolCase {
        const char* text;
        bool defaultValue;
        bool expected;
    };
    // The text is judged as a number: 2 is true because it is not zero, and abc, having no number,
    // gives whichever default was passed.
    for (const auto& c : std::vector<BoolCase>{{"1", false, true}, {"0", true, false}, {"2", false, true},
                                               {"abc", true, true}, {"abc", false, false}}) {
        DataStore store;
        store.value_put("k", c.text);
        EXPECT_EQ(store.value_getBool("k", c.defaultValue), c.expected) << c.text;
    }
}

TEST(DataStore, NumbersIgnoreProcessLocale)
{
    // Held by pointer so that the locale can be ended before the checks. Both formatting and
    // parsing must happen while it is active, otherwise the test would prove nothing.
    auto comma = std::make_unique<QuandorTest::CommaLocale>();
    if (!comma->ok())
        GTEST_SKIP() << "no locale with a decimal comma could be made";

    DataStore store;
    store.value_putDouble("put", 2.5);
    const double fromDefault = store.value_getDouble("missing", 0.75);
    store.value_put("text", "1.25");
    const double parsed = store.value_getDouble("text", 0.0);

    // From here the process locale no longer matters: the values to check were stored or computed
    // under the comma locale. A locale-bound conversion would have written 2,500000 or stopped
    // parsing 1.25 at the point.
    comma.reset();
    EXPECT_EQ(store.value_get("put"), "2.500000");
    EXPECT_EQ(store.value_get("missing"), "0.750000");
    EXPECT_EQ(fromDefault, 0.75);
    EXPECT_EQ(parsed, 1.25);
}

TEST(DataStore, MissingKeysAreCreated)
{
    DataStore store;
    EXPECT_TRUE(store.list_get("L").empty());
    EXPECT_TRUE(store.list_exists("L"));
    // With no values the value count at offset 8 is zero and the list count follows directly at
    // 12, so asking for a missing list has changed what gets saved.
    const auto record = recordOf(store);
    EXPECT_EQ(record[12], 1) << "the empty list is part of the record";

    auto child = store.tree_get("C");
    // The getter hands out the stored child itself, not a copy, so changes made through one
    // pointer show through the other.
    EXPECT_EQ(store.tree_get("C"), child);
    store.tree_get("C")->tree_get("D")->value_put("v", "w");
    EXPECT_EQ(child->tree_get("D")->value_get("v"), "w");

    auto b = store.buffer_get("B");
    EXPECT_EQ(b->length(), 4u);
    EXPECT_EQ(store.buffer_get("B"), b);
    // b and the stored buffer are the same object, so a later fetch also moves the cursor of a
    // holder that is halfway through reading.
    b->m_position = 3;
    EXPECT_EQ(store.buffer_get("B")->m_position, 0u) << "fetching rewinds";

    store.tree_remove("C");
    store.buffer_remove("B");
    // Removing a key that is not there is allowed and needs no check beforehand.
    store.tree_remove("absent");
    EXPECT_FALSE(store.tree_exists("C"));
    EXPECT_FALSE(store.buffer_exists("B"));

    // One key may name a value, a list, a child and a buffer at once.
    store.value_put("x", "1");
    store.list_put("x", {"a"});
    store.tree_get("x");
    store.buffer_get("x");
    // The four kinds have separate key spaces, so putting one kind never replaces another of the
    // same name.
    EXPECT_EQ(store.value_keys(), std::vector<std::string>{"x"});
    EXPECT_EQ(store.list_keys(), (std::vector<std::string>{"L", "x"}));
    EXPECT_EQ(store.tree_keys(), std::vector<std::string>{"x"});
    EXPECT_EQ(store.buffer_keys(), std::vector<std::string>{"x"});
}

TEST(DataStore, EmptyKeysAndNullObjectsAreRefused)
{
    DataStore store;
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    // A refused getter still returns something usable: the default, an empty list, a new child or
    // a four-byte buffer. None of these is kept, which is why two calls to tree_get with an empty
    // key give different objects.
    const Case cases[] = {
        {"value_put", [&] { store.value_put("", "v"); }, "bad key"},
        {"value_get", [&] { EXPECT_EQ(store.value_get("", "d"), "d"); }, "bad key"},
        {"value_getInt32", [&] { EXPECT_EQ(store.value_getInt32("", 9), 9); }, "bad key"},
        {"list_put", [&] { store.list_put("", {"a"}); }, "bad key"},
        {"list_get", [&] { EXPECT_TRUE(store.list_get("").empty()); }, "bad key"},
        {"tree_put", [&] { store.tree_put("", DataStore::instance()); }, "bad key"},
        {"tree_get", [&] { EXPECT_NE(store.tree_get(""), store.tree_get("")); }, "bad key"},
        {"buffer_put", [&] { store.buffer_put("", Buffer::instance(0)); }, "bad key"},
        {"buffer_get", [&] { EXPECT_EQ(store.buffer_get("")->length(), 4u); }, "bad key"},
        {"tree_put null", [&] { store.tree_put("k", nullptr); }, "bad buffer"},
        {"buffer_put null", [&] { store.buffer_put("k", nullptr); }, "bad buffer"},
        {"serialize null", [&] { store.serialize(nullptr); }, "buffer = 0"},
    };
    for (const auto& c : cases) {
        const Captured o = capture(c.call);
        // At least one rather than exactly one, because a case may make several refused calls, as
        // tree_get does.
        EXPECT_GE(o.reports, 1) << c.what;
        EXPECT_TRUE(o.has(c.message)) << c.what;
    }
    // No refused call may leave an entry behind, not even one under the empty key.
    EXPECT_TRUE(store.value_keys().empty());
    EXPECT_TRUE(store.list_keys().empty());
    EXPECT_TRUE(store.tree_keys().empty());
    EXPECT_TRUE(store.buffer_keys().empty());
}

namespace {

// Gathers the entries a record could easily lose: a value with a zero byte inside, a blank value,
// an empty list element, an empty list, an empty child and children three levels deep. The buffers
// come in two states, written up to the cursor and untouched at cursor 0, because the two are
// saved by different rules.
std::shared_ptr<DataStore> richStore()
{
    auto s = DataStore::instance();
    s->value_put("Name", "Line 12");
    s->value_putDouble("Offset", -12.5);
    // The explicit length 3 is needed, as a plain literal would end at the zero byte.
    s->value_put("zero", std::string("a\0b", 3));
    s->value_put("blank", "");
    s->list_put("Files", {"a.sgy", "", "b.sgy"});
    s->list_put("Empty", {});
    s->tree_get("L1")->tree_get("L2")->tree_get("L3")->value_put("deep", "yes");
    s->tree_get("L1")->list_put("l", {"x"});
    s->tree_get("Other");
    auto written = Buffer::instance(0);
    written->putInt32(7);
    written->putDouble(2.5);
    s->buffer_put("Written", written);
    // The mark sits in the last of the 20 bytes, so a copy that falls short by even one byte loses
    // it.
    auto whole = Buffer::instance(20);
    whole->m_array[19] = 0xAB;
    s->buffer_put("Whole", whole);
    auto inner = Buffer::instance(0);
    inner->putStdString("in");
    s->tree_get("L1")->tree_get("L2")->buffer_put("inner", inner);
    return s;
}

} // namespace

TEST(DataStore, RoundTrip)
{
    auto source = richStore();
    // File form: the record followed by zero bytes up to the allocation.
    auto file = Buffer::instance(1000);
    source->serialize(file);
    // Taken right after writing, the cursor gives the record's true length; the allocation of 1000
    // bytes is larger and says nothing about it.
    const uint64_t recordLength = file->m_position;
    const auto record = bytesOf(*file, recordLength);
    ASSERT_LT(recordLength, file->length());

    file->m_position = 0;
    auto back = DataStore::instance(file, true);
    EXPECT_TRUE(back->m_readOk);
    EXPECT_EQ(file->m_position, recordLength) << "the reader stops at the end of the record";
    // Comparing the bytes of a second writing covers the whole store at once, including entries
    // not looked up one by one below.
    EXPECT_EQ(recordOf(*back), record);

    EXPECT_EQ(back->value_get("zero"), std::string("a\0b", 3));
    EXPECT_EQ(back->value_getDouble("Offset", 0), -12.5);
    EXPECT_EQ(back->list_get("Files"), (std::vector<std::string>{"a.sgy", "", "b.sgy"}));
    EXPECT_TRUE(back->list_exists("Empty"));
    EXPECT_EQ(back->tree_get("L1")->tree_get("L2")->tree_get("L3")->value_get("deep"), "yes");
    EXPECT_TRUE(back->tree_exists("Other"));
    EXPECT_EQ(back->buffer_get("Written")->length(), 12u) << "a written buffer is kept up to its cursor";
    EXPECT_EQ(back->buffer_get("Written")->getDouble(4), 2.5);
    EXPECT_EQ(back->buffer_get("Whole")->length(), 20u) << "a rewound buffer is kept whole";
    EXPECT_EQ(back->buffer_get("Whole")->m_array[19], 0xAB);
    EXPECT_EQ(back->tree_get("L1")->tree_get("L2")->buffer_get("inner")->getStdString(), "in");
}

TEST(DataStore, StoredBufferLengthFollowsItsCursor)
{
    // Layout of a store holding one buffer under "k": four counts, the key, then the nested
    // record whose int64 length sits at offset 37.
    DataStore store;
    auto payload = Buffer::instance(0);
    for (int32_t i = 0; i < 5; ++i)
        payload->putInt32(i);
    // Five words leave the cursor at 20. The store looks at the cursor when it serializes, not
    // when the buffer is put.
    store.buffer_put("k", payload);
    auto lengthAt37 = [&] {
        const auto r = recordOf(store);
        int64_t n = 0;
        std::memcpy(&n, r.data() + 37, 8);
        // Before the length come magic and version (8), four counts (16), the key (9) and the
        // buffer's marker (4), which makes 37. The length itself takes 8 more, so the record is 45
        // bytes plus the payload.
        EXPECT_EQ(r.size(), 45u + uint64_t(n));
        return n;
    };
    EXPECT_EQ(lengthAt37(), 20);
    auto fetched = store.buffer_get("k");
    EXPECT_EQ(lengthAt37(), int64_t(fetched->length())) << "cursor 0: the whole allocation";
    // Reading one word through the shared pointer moves the stored buffer's cursor to 4, and the
    // next save holds just those 4 bytes. Code that reads a stored buffer and then saves the store
    // has to rewind it, for instance by fetching it again.
    fetched->getInt32();
    EXPECT_EQ(lengthAt37(), 4) << "partly read: only what lies before the cursor";
}

TEST(DataStore, CloneIsDeep)
{
    auto source = richStore();
    auto copy = source->clone();
    EXPECT_TRUE(copy->m_readOk);
    // Compared before anything is fetched, since buffer_get rewinds and could change how much of a
    // buffer is saved.
    EXPECT_EQ(recordOf(*copy), recordOf(*source));

    EXPECT_NE(copy->tree_get("L1"), source->tree_get("L1"));
    EXPECT_NE(copy->buffer_get("Whole"), source->buffer_get("Whole"));
    // A change is made at the deepest child, in a buffer's bytes and in a plain value, so sharing
    // at any of these places would show in the source.
    copy->tree_get("L1")->tree_get("L2")->tree_get("L3")->value_put("deep", "changed");
    copy->buffer_get("Whole")->m_array[0] = 0x55;
    copy->value_put("Name", "changed");
    EXPECT_EQ(source->tree_get("L1")->tree_get("L2")->tree_get("L3")->value_get("deep"), "yes");
    EXPECT_EQ(source->buffer_get("Whole")->m_array[0], 0);
    EXPECT_EQ(source->value_get("Name"), "Line 12");
}

TEST(DataStore, BadVersionAndNullBuffer)
{
    for (bool report : {true, false}) {
        auto buffer = Buffer::instance(0);
        buffer->putInt32(DataStore::Magic);
        buffer->putInt32(999);
        buffer->putInt32(1);
        // Writing left the cursor at the end; without the rewind the reader would not meet the
        // magic and the version would not be tested.
        buffer->m_position = 0;
        std::shared_ptr<DataStore> store;
        const Captured o = capture([&] { store = DataStore::instance(buffer, report); });
        EXPECT_FALSE(store->m_readOk);
        EXPECT_TRUE(store->value_keys().empty());
        // The flag only decides whether a report is made. Callers that read silently have to look
        // at m_readOk to learn of the failure.
        EXPECT_EQ(o.reports, report ? 1 : 0);
        EXPECT_EQ(o.has("bad version"), report);

        const Captured n = capture([&] { store = DataStore::instance(nullptr, report); });
        EXPECT_FALSE(store->m_readOk);
        EXPECT_EQ(n.reports, report ? 1 : 0);
        EXPECT_EQ(n.has("buffer = 0"), report);
    }
    // A store built in memory never read a record, so its flag is false too. The flag means "came
    // from a whole record", not "is usable".
    EXPECT_FALSE(DataStore().m_readOk);
}

// A record that is not a store (a foreign file, a missing one read as no bytes, a datagram) is
// refused: an empty store that did not read whole, one report when asked for, and the process
// goes on.
TEST(DataStore, BadMagicGivesAnEmptyStoreThatDidNotRead)
{
    auto wrong = Buffer::instance(0);
    wrong->putInt32(12345);
    wrong->putInt32(DataStore::Version);
    wrong->m_position = 0;
    for (const bool report : {false, true}) {
        // The first read moves the cursor, so it is set back for the second round.
        wrong->m_position = 0;
        std::shared_ptr<DataStore> store;
        const Captured out = capture([&] { store = DataStore::instance(wrong, report); });
        EXPECT_FALSE(store->m_readOk);
        EXPECT_TRUE(store->value_keys().empty());
        EXPECT_TRUE(store->tree_keys().empty());
        EXPECT_EQ(out.messages(), report ? std::vector<std::string>{"bad magic"} : std::vector<std::string>{});
    }

    // An empty buffer (a missing file) is not a store either.
    std::shared_ptr<DataStore> none;
    EXPECT_EQ(capture([&] { none = DataStore::instance(Buffer::instance(0), false); }).reports, 0);
    EXPECT_FALSE(none->m_readOk);

    // A child's magic is checked the same way, reported whatever the parent's report flag; the
    // parent keeps what it read before the child and did not read whole.
    DataStore parent;
    parent.value_put("a", "1");
    parent.tree_get("c");
    auto bytes = recordOf(parent);
    // After the magic, version and value count (12 bytes), the value "a"="1" (two texts of an
    // 8-byte length and one byte), the list and child counts and the child's key "c".
    const size_t childMagic = 12 + 2 * 9 + 8 + 9;
    // The sum is 12 + 18 + 8 + 9 = 47. The assertion keeps the four-byte patch inside the record
    // should the layout shrink.
    ASSERT_LT(childMagic + 4, bytes.size());
    patchInt32(bytes, childMagic, 0);
    auto damaged = std::make_shared<Buffer>(bytes.data(), bytes.size());
    std::shared_ptr<DataStore> read;
    // The parent is read with reporting off, so the one message expected below can only be the
    // child's.
    const Captured out = capture([&] { read = DataStore::instance(damaged, false); });
    EXPECT_EQ(out.messages(), std::vector<std::string>{"bad magic"});
    EXPECT_FALSE(read->m_readOk);
    EXPECT_EQ(read->value_get("a", ""), "1");
}

TEST(DataStore, DamagedRecordsGivePartialStores)
{
    // Value a=b, list l=[x], empty child c, buffer k of four bytes. Offsets: value count 8,
    // length of the value text 25, list element count 43, child version 73, buffer length 110.
    DataStore good;
    good.value_put("a", "b");
    good.list_put("l", {"x"});
    good.tree_get("c");
    auto four = Buffer::instance(0);
    four->putInt32(1);
    good.buffer_put("k", four);
    const auto record = recordOf(good);
    // Guards the fixed offsets used below: if the layout changes, the test stops here instead of
    // patching the wrong fields.
    ASSERT_EQ(record.size(), 122u);

    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
        const char* message;
        size_t values, lists, trees, buffers;
    };
    // The four numbers are the entries expected to survive. Values, lists, children and buffers
    // are read in that order and reading ends at the damage, so a bad element count leaves the
    // value alone. A child with a wrong version is still kept as an entry, though the buffer after
    // it is not read. Cutting at 95 falls inside the buffer count, which covers bytes 93 to 96.
    const Case cases[] = {
        {"value count", [](auto& b) { patchInt32(b, 8, 0x7FFFFFFF); }, "bad count", 0, 0, 0, 0},
        {"text length", [](auto& b) { patchInt32(b, 25, 0x7FFFFFF0); }, "bad length", 0, 0, 0, 0},
        {"element count", [](auto& b) { patchInt32(b, 43, 0x40000000); }, "bad count", 1, 0, 0, 0},
        {"child version", [](auto& b) { patchInt32(b, 73, 999); }, "bad version", 1, 1, 1, 0},
        {"buffer length", [](auto& b) { patchInt64(b, 110, int64_t(1) << 40); }, "bad length", 1, 1, 1, 0},
        {"negative length", [](auto& b) { patchInt64(b, 110, -5); }, "bad length", 1, 1, 1, 0},
        {"cut short", [](auto& b) { b.resize(95); }, "record ends early", 1, 1, 1, 0},
    };
    for (const auto& c : cases) {
        auto bytes = record;
        c.damage(bytes);
        auto buffer = std::make_shared<Buffer>(bytes.data(), bytes.size());
        std::shared_ptr<DataStore> store;
        const Captured o = capture([&] { store = DataStore::instance(buffer, true); });
        EXPECT_FALSE(store->m_readOk) << c.what;
        // One fault gives one report: the reader must stop there and not go on reporting what
        // follows from it.
        EXPECT_EQ(o.reports, 1) << c.what;
        EXPECT_TRUE(o.has(c.message)) << c.what;
        // A huge length must be refused against the bytes at hand, before any memory is taken for
        // it.
        EXPECT_EQ(buffer->length(), bytes.size()) << c.what << ": nothing grown";
        EXPECT_EQ(store->value_keys().size(), c.values) << c.what;
        EXPECT_EQ(store->list_keys().size(), c.lists) << c.what;
        EXPECT_EQ(store->tree_keys().size(), c.trees) << c.what;
        EXPECT_EQ(store->buffer_keys().size(), c.buffers) << c.what;
    }

    // Silent when asked to be.
    auto bytes = record;
    patchInt32(bytes, 8, 0x7FFFFFFF);
    const Captured quiet = capture([&] {
        DataStore(std::make_shared<Buffer>(bytes.data(), bytes.size()), false);
    });
    EXPECT_EQ(quiet.reports, 0);
}

TEST(DataStore, NestingDepthIsBounded)
{
    // The two values sit on either side of the limit: 1000 levels below the top store are read
    // whole, one more is refused with a single report.
    for (int levels : {1000, 1001}) {
        auto top = DataStore::instance();
        auto at = top;
        for (int i = 0; i < levels; ++i)
            at = at->tree_get("c");
        at->value_put("leaf", "1");
        auto buffer = Buffer::instance(0);
        top->serialize(buffer);
        buffer->m_position = 0;
        std::shared_ptr<DataStore> back;
        const Captured o = capture([&] { back = DataStore::instance(buffer, true); });
        EXPECT_EQ(back->m_readOk, levels == 1000) << levels;
        EXPECT_EQ(o.reports, levels == 1000 ? 0 : 1) << levels;
    }
}

TEST(DataStore, Listings)
{
    DataStore store;
    store.value_put("a", "1");
    store.list_put("L", {"p", "q"});
    auto b = Buffer::instance(0);
    b->putInt32(3);
    store.buffer_put("B", b);
    store.tree_get("C")->value_put("v", "w");
    store.tree_get("C")->tree_get("D")->value_put("z", "0");

    const Captured printed = capture([&] { store.printContents(">", true); });
    // The listing to standard output goes values, buffers, lists, children. Each level adds ten
    // dashes after the caller's prefix, and the BEGIN and END lines appear only around the
    // outermost store, even when they are asked for.
    EXPECT_EQ(printed.out,
              "\n"
              ">DataStore::printContents BEGIN\n"
              ">VALUE: a = 1\n"
              ">BUFFER: B total length = 4 position = 4\n"
              ">STRINGLIST: L = 2\n"
              ">             p\n"
              ">             q\n"
              ">TREE: C\n"
              ">----------VALUE: v = w\n"
              ">----------TREE: D\n"
              ">--------------------VALUE: z = 0\n"
              ">DataStore::printContents END\n"
              "\n");
    EXPECT_EQ(capture([&] { store.tree_get("C")->printContents("", false); }).out,
              "VALUE: v = w\nTREE: D\n----------VALUE: z = 0\n");

    std::vector<std::string> lines = {"kept"};
    // This overload appends, so the line already there must stay first. Its format is not the same
    // as the printed one: lists come before buffers, a buffer shows only its size, and children
    // are labelled CHILD TREE.
    store.printContents(">", true, lines);
    const std::vector<std::string> expected = {
        "kept",
        ">DataStore::printContents BEGIN",
        ">VALUE: a = 1",
        ">STRINGLIST: L = 2",
        ">         p",
        ">         q",
        ">BUFFER: B = 4",
        ">CHILD TREE: C",
        ">----------VALUE: v = w",
        ">----------CHILD TREE: D",
        ">--------------------VALUE: z = 0",
        ">DataStore::printContents END",
    };
    EXPECT_EQ(lines, expected);

    EXPECT_EQ(capture([&] { store.value_dumpValues(); }).out,
              "DataStore::value_dumpValues()    Key = a   Value = 1\n");
}

// An entry with an empty key is reported and dropped while the rest reads on; the store then does
// not claim to come from a whole record.
TEST(DataStore, EntryRefusedWhileReadingLeavesTheReadNotOk)
{
    DataStore good;
    good.value_put("a", "b");
    good.list_put("l", {"x"});
    good.tree_get("c");
    auto four = Buffer::instance(0);
    four->putInt32(1);
    good.buffer_put("k", four);
    const auto record = recordOf(good);
    ASSERT_EQ(record.size(), 122u);

    // Each key's length word and its one character: the value, list, child and buffer key.
    struct Case {
        const char* what;
        size_t length, character;
        size_t values, lists, trees, buffers;
    };
    for (const Case& c : {Case{"value key", 16, 20, 0, 1, 1, 1}, Case{"list key", 38, 42, 1, 0, 1, 1},
                          Case{"child key", 64, 68, 1, 1, 0, 1}, Case{"buffer key", 101, 105, 1, 1, 1, 0}}) {
        auto bytes = record;
        // The length is zeroed first, while its offset still holds. Taking out the character as
        // well keeps the following entries lined up, so the empty key is the only fault and the
        // record shrinks from 122 to 121 bytes.
        patchInt32(bytes, c.length, 0);
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(c.character));
        auto buffer = std::make_shared<Buffer>(bytes.data(), bytes.size());
        std::shared_ptr<DataStore> store;
        const Captured o = capture([&] { store = DataStore::instance(buffer, true); });
        EXPECT_EQ(o.reports, 1) << c.what;
        EXPECT_TRUE(o.has("bad key")) << c.what;
        EXPECT_FALSE(store->m_readOk) << c.what;
        EXPECT_EQ(store->value_keys().size(), c.values) << c.what;
        EXPECT_EQ(store->list_keys().size(), c.lists) << c.what;
        EXPECT_EQ(store->tree_keys().size(), c.trees) << c.what;
        // Only the entry with the empty key is missing. Unlike a bad count or length, this fault
        // does not end the reading.
        EXPECT_EQ(store->buffer_keys().size(), c.buffers) << c.what;
    }
    auto whole = std::make_shared<Buffer>(record.data(), record.size());
    EXPECT_TRUE(DataStore::instance(whole, true)->m_readOk);
}

namespace {

// The record's text s (its marker, length and characters) at or after `from`; npos when absent.
size_t textAt(const std::vector<unsigned char>& record, const std::string& s, size_t from = 0)
{
    // Marker and length are part of the pattern, so a search for "v" cannot hit the same letter
    // inside a longer text. The words are in host order, which limits the search to records
    // written without m_swap.
    std::vector<unsigned char> field(8 + s.size());
    const int32_t marker = Buffer::StringMagic, length = static_cast<int32_t>(s.size());
    std::memcpy(field.data(), &marker, 4);
    std::memcpy(field.data() + 4, &length, 4);
    std::memcpy(field.data() + 8, s.data(), s.size());
    const auto at = std::search(record.begin() + static_cast<std::ptrdiff_t>(from), record.end(), field.begin(),
                                field.end());
    return at == record.end() ? std::string::npos : static_cast<size_t>(at - record.begin());
}

// The text at `at` made empty: length 0, its characters gone.
std::vector<unsigned char> emptiedText(std::vector<unsigned char> record, size_t at)
{
    int32_t n = 0;
    // The offset must be that of a marker, since the length is taken from the word behind it. For
    // the 122-byte record and offset 12 the length is 1: the word at 16 becomes 0 and the byte at
    // 20 goes. Taking the record by value leaves the caller's copy intact.
    std::memcpy(&n, record.data() + at + 4, 4);
    patchInt32(record, at + 4, 0);
    record.erase(record.begin() + static_cast<std::ptrdiff_t>(at + 8),
                 record.begin() + static_cast<std::ptrdiff_t>(at + 8 + static_cast<size_t>(std::max(n, 0))));
    return record;
}

// Whether the reader reads the bytes whole, and what it reported.
bool readsWhole(const std::vector<unsigned char>& bytes, Captured& reports, bool swap = false)
{
    // The flag is set before reading, as with writing. Reporting is switched on so that the caller
    // can see why a record was refused, or that a whole one caused no report.
    auto buffer = bufferOf(bytes);
    buffer->m_swap = swap;
    std::shared_ptr<DataStore> store;
    reports = capture([&] { store = DataStore::instance(buffer, true); });
    return store->m_readOk;
}

bool walkerAccepts(const std::vector<unsigned char>& bytes, bool swap = false)
{
    // Works on a buffer of its own, so the reader's cursor and the check's cannot influence each
    // other.
    auto buffer = bufferOf(bytes);
    buffer->m_swap = swap;
    return DataStore::record_isStore(buffer);
}

// A child c holding the value v = w and a child d; then the buffer k.
std::vector<unsigned char> nestedRecord()
{
    DataStore s;
    s.value_put("a", "b");
    s.tree_get("c")->value_put("v", "w");
    s.tree_get("c")->tree_get("d")->list_put("m", {"y"});
    auto four = Buffer::instance(0);
    four->putInt32(1);
    s.buffer_put("k", four);
    return recordOf(s);
}

} // namespace

// The record check refuses what the reader refuses or reads as damaged, and accepts what it
// reads whole: an entry with an empty key among the first.
TEST(DataStore, RecordCheckRefusesWhatTheReaderDoesNotReadWhole)
{
    DataStore good;
    good.value_put("a", "b");
    good.list_put("l", {"x"});
    good.tree_get("c");
    auto four = Buffer::instance(0);
    four->putInt32(1);
    good.buffer_put("k", four);
    const auto record = recordOf(good);
    ASSERT_EQ(record.size(), 122u);
    const auto nested = nestedRecord();
    // Both helpers take the record by value, so each case starts from undamaged bytes and carries
    // one fault.
    const auto patched = [](std::vector<unsigned char> b, size_t at, int32_t v) {
        patchInt32(b, at, v);
        return b;
    };
    const auto patched64 = [](std::vector<unsigned char> b, size_t at, int64_t v) {
        patchInt64(b, at, v);
        return b;
    };
    const auto deep = [](int levels) {
        auto top = DataStore::instance();
        auto at = top;
        for (int i = 0; i < levels; ++i)
            at = at->tree_get("c");
        return recordOf(*top);
    };
    auto trailing = record;
    trailing.insert(trailing.end(), {1, 2, 3});

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        bool whole;
        const char* message; // the reader's report of a refusal
    };
    // Offsets follow the 122-byte record: list count at 30, list key at 34, child key at 60,
    // buffer key at 97. The message shows which rule catches a cut. At 27 bytes only 15 follow the
    // value count, fewer than the 16 that two empty texts need, so the count is refused. At 32 the
    // cut splits the list count itself, and the record ends early.
    const Case cases[] = {
        // Empty keys: dropped with a report, the read goes on, the record is not whole.
        {"empty value key", emptiedText(record, 12), false, "bad key"},
        {"empty list key", emptiedText(record, 34), false, "bad key"},
        {"empty child key", emptiedText(record, 60), false, "bad key"},
        {"empty buffer key", emptiedText(record, 97), false, "bad key"},
        {"empty value key in a child", emptiedText(nested, textAt(nested, "v")), false, "bad key"},
        {"empty list key in a grandchild", emptiedText(nested, textAt(nested, "m")), false, "bad key"},
        {"empty grandchild key", emptiedText(nested, textAt(nested, "d")), false, "bad key"},
        // The reader's other refusals.
        {"wrong version", patched(record, 4, 999), false, "bad version"},
        {"wrong child version", patched(record, 73, 999), false, "bad version"},
        {"value count past the end", patched(record, 8, 0x7FFFFFFF), false, "bad count"},
        {"child count past the end", patched(record, 56, 5), false, "bad count"},
        {"text length past the end", patched(record, 25, 0x7FFFFFF0), false, "bad length"},
        {"wrong text marker", patched(record, 21, 5), false, "magic != 837449"},
        {"element count past the end", patched(record, 43, 0x40000000), false, "bad count"},
        {"buffer length past the end", patched64(record, 110, int64_t(1) << 40), false, "bad length"},
        {"negative buffer length", patched64(record, 110, -5), false, "bad length"},
        {"wrong buffer marker", patched(record, 106, 5), false, "bad magic"},
        {"cut in a text", std::vector<unsigned char>(record.begin(), record.begin() + 27), false, "bad count"},
        {"cut in a count", std::vector<unsigned char>(record.begin(), record.begin() + 32), false, "record ends early"},
        {"cut by one byte", std::vector<unsigned char>(record.begin(), record.end() - 1), false, "bad length"},
        {"nested too deep", deep(1001), false, "stores nested too deep"},
        // Read whole, so accepted.
        {"as written", record, true, ""},
        {"bytes after the record", trailing, true, ""},
        {"negative count as none", patched(recordOf(DataStore()), 8, -3), true, ""},
        {"empty value", emptiedText(record, 21), true, ""},
        {"empty list element", emptiedText(record, 47), true, ""},
        {"nested as deep as allowed", deep(1000), true, ""},
        {"nested record", nested, true, ""},
    };
    for (const Case& c : cases) {
        Captured reports;
        const bool whole = readsWhole(c.bytes, reports);
        EXPECT_EQ(whole, c.whole) << c.what << "\n" << reports.out;
        // The check is compared with what the reader did, not with the table, so a wrong
        // expectation and a real disagreement show up as separate failures.
        EXPECT_EQ(walkerAccepts(c.bytes), whole) << c.what << ": the check and the reader disagree";
        if (!c.whole && *c.message) {
            EXPECT_TRUE(reports.has(c.message)) << c.what << "\n" << reports.out;
        }
        if (c.whole) {
            // Whole also means silent: a record that is read with a report cannot count as
            // undamaged.
            EXPECT_EQ(reports.reports, 0) << c.what << "\n" << reports.out;
        }
    }

    // The same in the other byte order: an empty key is refused by both.
    auto swapped = Buffer::instance(0);
    swapped->m_swap = true;
    good.serialize(swapped);
    auto bigEndian = written(swapped);
    const int32_t zero = 0;
    // Offset 16 is the length of the value key, and zero has the same bytes in either order, so it
    // needs no swapping. Erasing byte 20 then removes the key's character.
    std::memcpy(bigEndian.data() + 16, &zero, 4);
    bigEndian.erase(bigEndian.begin() + 20);
    Captured reports;
    EXPECT_FALSE(readsWhole(bigEndian, reports, true));
    EXPECT_TRUE(reports.has("bad key"));
    EXPECT_FALSE(walkerAccepts(bigEndian, true));
    // The untouched record is accepted, which shows that the refusal above comes from the empty
    // key and not from the byte order.
    EXPECT_TRUE(walkerAccepts(written(swapped), true));
}

// Damaged copies of valid records, drawn with a fixed seed (cut, a byte or a word overwritten,
// bytes taken out or put in, a text made empty), in both byte orders: the check accepts a copy
// exactly when the reader reads it whole. Each copy is read in a sweep child, which a designed
// fatal end of the reader (a foreign record: "bad magic") may end only where the check refused.
TEST(DataStore, RecordCheckAndReaderAgreeOnDamagedRecords)
{
    DataStore small;
    small.value_put("a", "b");
    small.list_put("l", {"x", ""});
    small.tree_get("c");
    auto four = Buffer::instance(0);
    four->putInt32(1);
    small.buffer_put("k", four);

    std::mt19937 random(93);
    // The remainder is taken directly because the standard fixes the output of mt19937 but not
    // that of its distributions, so the same copies are drawn on every platform. Raising n to at
    // least 1 avoids a division by zero.
    const auto below = [&](size_t n) { return static_cast<size_t>(random() % std::max<size_t>(n, 1)); };
    std::vector<Bytes> accepted, refused;
    std::vector<std::string> acceptedNames, refusedNames;
    size_t index = 0;
    // The stores differ in shape: many kinds of entry, one of each kind, and nested children.
    // Cloning turns the local store into a shared pointer like the others.
    const std::vector<std::shared_ptr<DataStore>> sources = {richStore(), small.clone(),
                                                             DataStore::instance(bufferOf(nestedRecord()), true)};
    for (bool swap : {false, true}) {
        for (const auto& source : sources) {
            auto buffer = Buffer::instance(0);
            buffer->m_swap = swap;
            source->serialize(buffer);
            const Bytes record = written(buffer);
            // Where the texts begin: the marker in this byte order.
            std::vector<size_t> texts;
            // The bound leaves room for a marker and its length. The scan goes by bytes, not by
            // structure, so marker bytes inside a stored buffer would be listed as well.
            for (size_t p = 0; p + 8 <= record.size(); ++p) {
                int32_t word = 0;
                std::memcpy(&word, record.data() + p, 4);
                if ((swap ? static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(word))) : word)
                    == Buffer::StringMagic)
                    texts.push_back(p);
            }
            for (int k = 0; k < 400; ++k) {
                Bytes copy = record;
                std::string what;
                // The six kinds of damage take turns, so 400 rounds give each of them 66 or 67
                // copies. With two byte orders and three stores that makes 2400 copies.
                switch (k % 6) {
                case 0:
                    // The new size is 0 to one less than the full size, so this kind always takes
                    // something away.
                    copy.resize(below(record.size()));
                    what = "cut to " + std::to_string(copy.size());
                    break;
                case 1: {
                    const size_t at = below(copy.size());
                    copy[at] = static_cast<unsigned char>(random());
                    what = "byte " + std::to_string(at) + " set";
                    break;
                }
                case 2: {
                    // The last possible offset is the size minus 4, which keeps the whole word
                    // inside the copy.
                    const size_t at = below(copy.size() - 3);
                    const int32_t values[] = {0, -1, 1, 2, 0x7FFFFFFF, static_cast<int32_t>(0x80000000)};
                    int32_t v = values[below(6)];
                    // Swapped so that the reader sees the chosen number. Without it, 1 would
                    // arrive as 0x01000000 in half of the runs, and small wrong counts would go
                    // untested there.
                    if (swap)
                        v = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v)));
                    std::memcpy(copy.data() + at, &v, 4);
                    what = "word at " + std::to_string(at) + " set";
                    break;
                }
                case 3: {
                    const size_t at = below(copy.size());
                    // One to eight bytes, but no more than remain after the offset, so the erase
                    // cannot pass the end.
                    const size_t n = 1 + below(std::min<size_t>(8, copy.size() - at));
                    copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(at),
                               copy.begin() + static_cast<std::ptrdiff_t>(at + n));
                    what = std::to_string(n) + " bytes out at " + std::to_string(at);
                    break;
                }
                case 4: {
                    // The offset may equal the size, which puts the bytes after the record, where
                    // they do no harm and the copy stays acceptable.
                    const size_t at = below(copy.size() + 1);
                    const size_t n = 1 + below(8);
                    Bytes in(n);
                    // Extra zeros make plausible small counts and lengths more likely than purely
                    // random bytes would.
                    for (auto& b : in)
                        b = static_cast<unsigned char>(random() % 3 == 0 ? 0 : random());
                    copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at), in.begin(), in.end());
                    what = std::to_string(n) + " bytes in at " + std::to_string(at);
                    break;
                }
                default: {
                    // The offsets were found in the record and still hold, because the copy is
                    // unchanged up to this point.
                    const size_t at = texts[below(texts.size())];
                    int32_t n = 0;
                    std::memcpy(&n, copy.data() + at + 4, 4);
                    // The length has to be in host order before it can say how many characters to
                    // erase. The zero written over it needs no swap.
                    if (swap)
                        n = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(n)));
                    std::memset(copy.data() + at + 4, 0, 4);
                    copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(at + 8),
                               copy.begin() + static_cast<std::ptrdiff_t>(at + 8 + static_cast<size_t>(std::max(n, 0))));
                    what = "text at " + std::to_string(at) + " emptied";
                    break;
                }
                }
                // The sweep child learns the byte order from the copy's first byte after the record.
                const bool accepts = walkerAccepts(copy, swap);
                // Added only after the check has judged the copy, since the extra byte would shift
                // the magic. The reading side strips it again.
                copy.insert(copy.begin(), swap ? 1 : 0);
                const std::string name = "copy " + std::to_string(index++) + (swap ? " swapped: " : ": ") + what;
                (accepts ? accepted : refused).push_back(copy);
                (accepts ? acceptedNames : refusedNames).push_back(name);
            }
        }
    }
    // Both sides are well represented, empty keys among the refused.
    EXPECT_GT(accepted.size(), 300u);
    // A generator that made nearly all copies good or nearly all bad would leave one of the two
    // sweeps below with little to test.
    EXPECT_GT(refused.size(), 1500u);

    // The first byte sets the byte order and the rest is the copy itself. The result goes through
    // a reference so that each sweep can start from the value that counts as a failure for it.
    const auto read = [](const Bytes& input, bool& whole) {
        auto buffer = bufferOf(Bytes(input.begin() + 1, input.end()));
        buffer->m_swap = input[0] == 1;
        whole = DataStore::instance(buffer, true)->m_readOk;
    };
    // The callback returns an empty text for a good case and a description for a fault. An
    // accepted copy must be read whole and without any report. The empty list at the end allows no
    // fatal message here.
    const SweepResult a = runSweep(accepted, acceptedNames, [&](const Bytes& input, int64_t before) {
        bool whole = false;
        read(input, whole);
        const Captured c = sweepCaseOutput(before);
        if (!whole || c.reports != 0)
            return std::string("accepted by the check, but read ") + (whole ? "with reports" : "as damaged") + ": "
                   + (c.messages().empty() ? "" : c.messages().front());
        return std::string();
    }, {});
    EXPECT_TRUE(a.faults.empty()) << faultList(a);
    // Refused copies only have to be read as not whole; reports are expected and are not looked
    // at. Here "bad magic" is allowed as a fatal end, because damage to the first word can cause
    // it.
    const SweepResult r = runSweep(refused, refusedNames, [&](const Bytes& input, int64_t) {
        bool whole = true;
        read(input, whole);
        return whole ? std::string("refused by the check, but read whole") : std::string();
    }, {"bad magic"});
    EXPECT_TRUE(r.faults.empty()) << faultList(r);
}
