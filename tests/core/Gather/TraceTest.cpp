/*
 * These tests pin down how a Trace stores, saves, restores and derives its data. The record tests
 * build the expected bytes by hand from one shared fixture, then damage single fields of that
 * record to see what a reader is left with. The others work on small traces and check headers,
 * samples, named extra arrays and interpolators, including the values handed back for missing or
 * out-of-range input. Many steps act on the same trace in sequence, so a check often depends on
 * the growth, shift or cached array left by the lines before it. Reports are compared word for
 * word through capture, which makes the message texts part of the tested behaviour.
 */
#include "Gather/GaussianMixture.h"
#include "Gather/GaussianMixtureList.h"
#include "Gather/Trace.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"

#include "GatherFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// The block every array record ends with, for an array without name, note or labels.
void defaultBase(Bytes& b)
{
    // These fields take 28 bytes: three four-byte integers and two empty strings of 8 bytes each.
    // The offsets in UnreadableRecordsGiveAUsableTrace count on that size.
    put<int32_t>(b, 1000);
    str(b, "");
    str(b, "");
    put<int32_t>(b, 1);
    put<int32_t>(b, 0);
}

// Written independently of the array's own serializer, so that a change of the format shows up as
// a byte difference. The length precedes the values, which puts it 4 bytes into the array record.
void floatArray(Bytes& b, const std::vector<float>& values)
{
    put<int32_t>(b, 6533099);
    put<int32_t>(b, static_cast<int32_t>(values.size()));
    for (float v : values)
        put(b, v);
    defaultBase(b);
}

void doubleArray(Bytes& b, const std::vector<double>& values)
{
    put<int32_t>(b, 750201);
    put<int32_t>(b, static_cast<int32_t>(values.size()));
    for (double v : values)
        put(b, v);
    defaultBase(b);
}

// Copies exactly m_length elements, so comparing two results checks the length as well as the
// contents. The array must not be null.
std::vector<float> values(const std::shared_ptr<Array_Float_1D>& a)
{
    return std::vector<float>(a->m_data, a->m_data + a->m_length);
}

std::vector<double> values(const std::shared_ptr<Array_Double_1D>& a)
{
    return std::vector<double>(a->m_data, a->m_data + a->m_length);
}

// The trace the record tests write: 12 samples, a header, two flags, a stretch array,
// reversed polarity and one probabilistic pick component.
std::shared_ptr<Trace> recordFixture()
{
    // The header count of 0 is raised to the minimum of 160, which is why the expected record
    // holds 160 doubles.
    auto t = std::make_shared<Trace>(12, 0, 100.0f, 2.0f);
    t->shiftTime0(-6.0f);
    for (uint64_t i = 0; i < 12; ++i)
        t->m_samples->m_data[i] = static_cast<float>(i) - 5.5f;
    t->putHeader_Double(3, 7.5);
    // The flags go in against their byte order, so the layout test can tell sorted output from
    // insertion order.
    t->flag_put("PickModified", false);
    t->flag_put("Killed", true);
    auto stretch = t->extra_get("TraceStretch");
    for (uint64_t i = 0; i < 12; ++i)
        stretch->m_data[i] = 0.1f * static_cast<float>(i);
    t->polarity_set(-1);
    // The last argument is deliberately not 0: the round trip expects 0 there, which proves that
    // the record leaves this value out.
    t->m_mixtureList->add(130.0f, 8.0f, 0.5f, 3.0f);
    return t;
}

} // namespace

TEST(TraceRecord, BytesFollowTheLayout)
{
    auto t = recordFixture();
    // The record is far longer than 16 bytes, so serialize has to enlarge the buffer as it writes.
    auto buffer = Buffer::instance(16);
    t->serialize(buffer);

    Bytes expected;
    put<int32_t>(expected, 123098);
    put(expected, 100.0f);
    put(expected, -6.0f);
    put(expected, 2.0f);
    floatArray(expected, values(t->m_samples));
    std::vector<double> headers(160, 0.0);
    headers[3] = 7.5;
    doubleArray(expected, headers);
    put<int32_t>(expected, 2);
    str(expected, "Killed"); // names in byte order
    put<int16_t>(expected, 1);
    str(expected, "PickModified");
    put<int16_t>(expected, 0);
    put<int32_t>(expected, 1);
    str(expected, "TraceStretch");
    floatArray(expected, values(t->m_extras["TraceStretch"]));
    // After the extra arrays come the polarity and then the mixture list. The list closes the
    // record with 24 bytes: three integers and three floats.
    put<int32_t>(expected, -1);
    put<int32_t>(expected, 1000);
    put<int32_t>(expected, 1);
    put<int32_t>(expected, 1000);
    put(expected, 130.0f);
    put(expected, 8.0f);
    put(expected, 0.5f);

    // Only the bytes up to m_position belong to the record; the buffer's array may be longer.
    ASSERT_EQ(Bytes(buffer->m_array, buffer->m_array + buffer->m_position), expected);
    // Spelled-out bytes fix the byte order to little-endian, which the comparison above cannot do
    // if the helpers and the serializer both use the machine's order. The second group starts at
    // 16, behind one integer and three floats.
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 4), (Bytes{0xda, 0xe0, 0x01, 0x00}));
    EXPECT_EQ(Bytes(expected.begin() + 16, expected.begin() + 20), (Bytes{0xeb, 0xaf, 0x63, 0x00}));
}

TEST(TraceRecord, RoundTripAndClone)
{
    auto source = recordFixture();
    // From here to m_drawn, state outside the record is given non-default values, so that the
    // checks on the copies can tell a reset from a value carried over.
    source->array_polarity();
    source->arrayInterpolator_InitLinear();
    source->TempTableRow = 12;
    source->m_sortKeyDouble = {1.5, 2.5};
    source->m_worldX = 3;
    source->m_drawn = true;

    auto buffer = Buffer::instance(16);
    source->serialize(buffer);
    const uint64_t length = buffer->m_position;
    // Reading starts at m_position, so it must be rewound after writing. Ending at the same length
    // again shows that the reader consumes the whole record and nothing beyond it.
    buffer->m_position = 0;
    auto read = Trace::instance(buffer);
    EXPECT_EQ(buffer->m_position, length);

    // A trace read from bytes and a clone must meet the same expectations: clone drops the same
    // caches and unsaved values as a round trip does.
    for (const auto& copy : {read, source->clone()}) {
        EXPECT_EQ(values(copy->m_samples), values(source->m_samples));
        EXPECT_EQ(values(copy->m_headers), values(source->m_headers));
        EXPECT_EQ(copy->getInitialTime0(), 100.0f);
        EXPECT_EQ(copy->m_timeShift, -6.0f);
        EXPECT_EQ(copy->m_sampleInterval, 2.0f);
        EXPECT_EQ(copy->m_polarity, -1);
        EXPECT_EQ(copy->m_flags, source->m_flags);
        ASSERT_EQ(copy->m_extras.size(), 1u);
        EXPECT_EQ(values(copy->m_extras["TraceStretch"]), values(source->m_extras["TraceStretch"]));
        ASSERT_EQ(copy->m_mixtureList->count(), 1);
        const auto c = copy->m_mixtureList->mixture(0);
        EXPECT_EQ(c->m_mean, 130.0f);
        EXPECT_EQ(c->m_sigma, 8.0f);
        EXPECT_EQ(c->m_weight, 0.5f);
        EXPECT_EQ(c->m_fourth, 0.0f); // not part of the record
        // Caches, working keys and display state start afresh.
        EXPECT_EQ(copy->m_samplesPolarity, nullptr);
        EXPECT_EQ(copy->m_interpolator, nullptr);
        EXPECT_EQ(copy->TempTableRow, -9999);
        EXPECT_EQ(copy->m_sortKeyDouble[0], 0.0);
        EXPECT_EQ(copy->m_worldX, -999999.0);
        EXPECT_FALSE(copy->m_drawn);
        EXPECT_TRUE(copy->m_displayable);
        // The copy owns its samples, so editing one trace cannot change the other.
        EXPECT_NE(copy->m_samples, source->m_samples);
    }
}

TEST(TraceRecord, UnreadableRecordsGiveAUsableTrace)
{
    // Each case starts from a fresh, valid record and changes one field, so the report can only
    // come from that field.
    auto recordBytes = [](const std::function<void(Bytes&)>& edit) {
        auto buffer = Buffer::instance(16);
        recordFixture()->serialize(buffer);
        Bytes b(buffer->m_array, buffer->m_array + buffer->m_position);
        edit(b);
        return b;
    };
    // Offsets inside the fixture's record.
    const size_t samplesAt = 16;
    // Worked through: the sample record has 8 bytes of magic and length, 48 of values and 28 of
    // base, so headers start at 100. Their 1280 bytes of values put the flag count at 1416, and
    // the two flags (16 and 22 bytes) put the extra count at 1458. Any change to recordFixture
    // that alters a length or a name moves these offsets.
    const size_t headersAt = samplesAt + 8 + 12 * 4 + 28;
    const size_t flagCountAt = headersAt + 8 + 160 * 8 + 28;
    const size_t extraCountAt = flagCountAt + 4 + (8 + 6 + 2) + (8 + 12 + 2);
    const int32_t huge = std::numeric_limits<int32_t>::max();
    // Offsets such as 1458 are not multiples of four, so the value is copied bytewise instead of
    // being written through an int32_t pointer.
    auto setInt = [](Bytes& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };

    struct Case {
        const char* name;
        Bytes record;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"magic", recordBytes([&](Bytes& b) { setInt(b, 0, 123099); }), "Gather/gather: magic != 123098"},
        {"samples length", recordBytes([&](Bytes& b) { setInt(b, samplesAt + 4, huge); }),
         "Gather/gather: bad samples record"},
        {"headers magic", recordBytes([&](Bytes& b) { setInt(b, headersAt, 1); }),
         "Gather/gather: bad header record"},
        {"flag count", recordBytes([&](Bytes& b) { setInt(b, flagCountAt, huge); }),
         "Gather/gather: bad flag count"},
        {"negative flag count", recordBytes([&](Bytes& b) { setInt(b, flagCountAt, -1); }),
         "Gather/gather: bad flag count"},
        {"extra count", recordBytes([&](Bytes& b) { setInt(b, extraCountAt, huge); }),
         "Gather/gather: bad extra array count"},
        {"extra array length", recordBytes([&](Bytes& b) { setInt(b, extraCountAt + 4 + 20 + 4, huge); }),
         "Gather/gather: bad extra array record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Trace> t;
        // Exactly one message is expected: reading stops at the first bad field and does not
        // report follow-on errors.
        EXPECT_EQ(capture([&] { t = Trace::instance(std::make_shared<Buffer>(c.record)); }).fileMessages(),
                  (std::vector<std::string>{c.report}));
        // The defaults apply even when samples and headers were read correctly before the bad
        // field, as in the extra array cases. A failed read never leaves a half-filled trace.
        EXPECT_EQ(values(t->m_samples), std::vector<float>(10, 0.0f));
        EXPECT_EQ(values(t->m_headers), std::vector<double>(160, 0.0));
        EXPECT_EQ(t->m_polarity, 1);
        EXPECT_TRUE(t->m_flags.empty());
        EXPECT_TRUE(t->m_extras.empty());
        EXPECT_EQ(t->m_mixtureList->count(), 0);
        EXPECT_EQ(t->sampleMax(), 0.0f);
        EXPECT_EQ(t->getMaxTime(), 0.0f);
        // The remaining calls show that the fallback trace can be worked with: it yields a
        // polarity copy and accepts header values.
        EXPECT_EQ(t->array_polarity()->m_length, 10u);
        t->putHeader_Double(5, 2.0);
        EXPECT_EQ(t->getHeader_Double(5), 2.0);
    }

    // A mixture count beyond the bytes costs the trace only its pick components.
    const size_t listAt = recordBytes([](Bytes&) {}).size() - 24;
    std::shared_ptr<Trace> t;
    // The last 24 bytes are 1000, the count, 1000 and three floats, so the count sits 4 bytes into
    // the list.
    const Bytes badList = recordBytes([&](Bytes& b) { setInt(b, listAt + 4, huge); });
    EXPECT_EQ(capture([&] { t = Trace::instance(std::make_shared<Buffer>(badList)); }).fileMessages(),
              (std::vector<std::string>{"Gather/probabilitypicks: bad count"}));
    EXPECT_EQ(t->m_mixtureList->count(), 0);
    // Headers and polarity come before the list in the record and therefore survive its failure.
    EXPECT_EQ(t->getHeader_Double(3), 7.5);
    EXPECT_EQ(t->m_polarity, -1);

    // A null buffer still gives a trace with its default arrays, while serialize with a null
    // buffer only reports.
    EXPECT_EQ(capture([&] { t = Trace::instance(nullptr); }).fileMessages(),
              (std::vector<std::string>{"Gather/gather: 0"}));
    EXPECT_EQ(t->m_headers->m_length, 160u);
    EXPECT_EQ(capture([&] { t->serialize(nullptr); }).fileMessages(),
              (std::vector<std::string>{"Gather/gather: null"}));
}

// Reading a slot past the end is not a pure lookup: it enlarges the header array to slot + 20 and
// fills the new slots with -9999.
TEST(TraceHeaders, SlotsOfANewTrace)
{
    Trace t(1000, 50, 0.0f, 4.0f);
    struct Case {
        int32_t slot;
        double expected;
        uint64_t lengthAfter;
    };
    // The rows run in order on one trace. Slot 200 grows the array from 160 to 220; slots 210 and
    // 219 then lie inside it, so the length stays the same.
    const std::vector<Case> reads = {
        {100, 0.0, 160},
        {159, 0.0, 160},
        {200, -9999.0, 220},
        {210, -9999.0, 220},
        {219, -9999.0, 220},
    };
    for (const auto& c : reads) {
        EXPECT_EQ(t.getHeader_Double(c.slot), c.expected) << c.slot;
        EXPECT_EQ(t.m_headers->m_length, c.lengthAfter) << c.slot;
    }
    // A negative slot is reported and answered with -999999, which differs from the -9999 of a
    // slot that was added but never set.
    EXPECT_EQ(capture([&] { EXPECT_EQ(t.getHeader_Double(-1), -999999.0); }).fileMessages(),
              (std::vector<std::string>{"Gather/gather: Bad index"}));
    EXPECT_EQ(capture([&] { t.putHeader_Double(-3, 1.0); }).fileMessages(),
              (std::vector<std::string>{"Gather/gather: Bad index"}));

    Trace grown(10, 50, 0.0f, 4.0f);
    // Writing grows the array by the same rule, 300 + 20 = 320. The old slots keep their 0, and
    // the new ones other than 300 hold -9999.
    grown.putHeader_Double(300, 1.5);
    EXPECT_EQ(grown.m_headers->m_length, 320u);
    EXPECT_EQ(grown.getHeader_Double(300), 1.5);
    EXPECT_EQ(grown.getHeader_Double(310), -9999.0);
    EXPECT_EQ(grown.getHeader_Double(100), 0.0);

    // Integers are kept in the array of doubles. This one is below 2 to the power 53, so it comes
    // back exactly.
    grown.putHeader_Int64(7, 1234567890123LL);
    EXPECT_EQ(grown.getHeader_Int64(7), 1234567890123LL);
    grown.putHeader_Int32(8, -42);
    EXPECT_EQ(grown.getHeader_Double(8), -42.0);

    auto replacement = Array_Double_1D::instance(5);
    replacement->put(1, 9.0);
    grown.insertHeader(replacement);
    replacement->put(1, 10.0);
    EXPECT_EQ(grown.getHeader_Double(1), 9.0); // a copy, not the caller's array
    grown.insertHeader(nullptr);
    EXPECT_EQ(grown.getHeader_Double(1), 9.0);
}

// putHeader_Doubles must match a loop of putHeader_Double in values, final length, reports and
// range state. The length depends on order: a slot grows the array only if it lies outside at that
// moment. In the second case 160 gives 180, 185 gives 205 and 400 gives 420, while 170 and 181
// change nothing.
TEST(TraceHeaders, ManyPutsAtOnceLeaveWhatOnePutAfterAnotherLeaves)
{
    // Slots inside, past and far past the array, out of order, repeated, a negative one, none.
    const std::vector<std::vector<int32_t>> cases = {
        {3, 7, 1}, {159, 160, 170, 185, 400, 181}, {500, 200, 210, 221}, {5, -2, 300, 5}, {}};
    for (const auto& slots : cases) {
        std::vector<double> values;
        // Every put gets a different value, so for a repeated slot the result shows which put came
        // last: slot 5 in the fourth case receives 0.5 first and 3.5 at the end.
        for (size_t k = 0; k < slots.size(); ++k)
            values.push_back(0.5 + double(k));
        for (const bool withHeaders : {true, false}) {
            Trace one(10, 50, 0.0f, 4.0f), all(10, 50, 0.0f, 4.0f);
            // Both traces start without a header array here, so the batch call has to treat a
            // missing array as the single puts do. With no slots at all nothing is put, and the
            // batch call must not create an array either.
            if (!withHeaders) {
                one.m_headers.reset();
                all.m_headers.reset();
            } else {
                one.m_headers->min(); // a fresh range, so that a put must mark it stale
                all.m_headers->min();
            }
            const auto oneReport = capture([&] {
                for (size_t k = 0; k < slots.size(); ++k)
                    one.putHeader_Double(slots[k], values[k]);
            });
            const auto allReport = capture([&] { all.putHeader_Doubles(slots.data(), values.data(), slots.size()); });
            EXPECT_EQ(allReport.fileMessages(), oneReport.fileMessages());
            ASSERT_EQ(bool(all.m_headers), bool(one.m_headers));
            if (!one.m_headers)
                continue;
            EXPECT_EQ(recordOf(*all.m_headers), recordOf(*one.m_headers)) << slots.size();
            // An empty batch must leave a fresh range fresh, just as making no single put does.
            EXPECT_EQ(all.m_headers->m_rangeStale, one.m_headers->m_rangeStale);
        }
    }
}

// Adding 0.5 and taking the floor would turn -7.5 into -7, so negative halves need their own
// treatment. Values beyond the integer type stop at its limit: 1e12 fits 64 bits but becomes the
// 32-bit maximum. NaN reads as -9999.
TEST(TraceHeaders, RoundingHalvesAwayFromZero)
{
    Trace t(10, 0, 0.0f, 1.0f);
    struct Case {
        double stored;
        int64_t asInt64;
        int32_t asInt32;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {7.5, 8, 8},
        {-7.5, -8, -8},
        {-2.4, -2, -2},
        {2.5, 3, 3},
        {-2.5, -3, -3},
        {2.49, 2, 2},
        {0.0, 0, 0},
        {1e12, 1000000000000LL, std::numeric_limits<int32_t>::max()},
        {-1e30, std::numeric_limits<int64_t>::min(), std::numeric_limits<int32_t>::min()},
        {nan, -9999, -9999},
    };
    for (const auto& c : cases) {
        t.putHeader_Double(0, c.stored);
        EXPECT_EQ(t.getHeader_Int64(0), c.asInt64) << c.stored;
        EXPECT_EQ(t.getHeader_Int32(0), c.asInt32) << c.stored;
    }
    EXPECT_EQ(capture([&] { EXPECT_EQ(t.getHeader_Int64(-1), -999999); }).fileMessages().size(), 1u);
}

TEST(TraceSamples, ConstructionAndTimeAxis)
{
    // Counts below the minimum, negative ones included, are raised to 10 samples and 160 headers;
    // larger counts are taken as given.
    Trace small(5, 0, 0.0f, 1.0f);
    EXPECT_EQ(values(small.m_samples), std::vector<float>(10, 0.0f));
    EXPECT_EQ(values(small.m_headers), std::vector<double>(160, 0.0));
    EXPECT_EQ(Trace(-7, -1, 0.0f, 1.0f).m_samples->m_length, 10u);
    EXPECT_EQ(Trace(10, 400, 0.0f, 1.0f).m_headers->m_length, 400u);
    EXPECT_EQ(small.m_polarity, 1);
    EXPECT_EQ(small.TempTableRow, -9999);
    EXPECT_EQ(small.m_screenX, -999999);
    EXPECT_FALSE(small.m_hasSignal);
    EXPECT_FALSE(small.m_inView);

    Trace t(1000, 50, 100.0f, 4.0f);
    // shiftTime0 adds to the shift so far and returns the total: -4 and then -6 give -10. The
    // initial time stays at 100 and the current one becomes 90.
    EXPECT_EQ(t.shiftTime0(-4.0f), -4.0f);
    EXPECT_EQ(t.shiftTime0(-6.0f), -10.0f);
    EXPECT_EQ(t.getInitialTime0(), 100.0f);
    EXPECT_EQ(t.getCurrentTime0(), 90.0f);
    // The maximum time is 90 + 1000 * 4, one interval past the last sample at 4086.
    EXPECT_EQ(t.getMaxTime(), 4090.0f);

    // The maximum is taken over absolute values, so -5 outweighs 3.
    EXPECT_EQ(traceOf({-5, 3, 1})->sampleMax(), 5.0f);
    EXPECT_EQ(traceOf({-1, 3, 1})->sampleMax(), 3.0f);
}

TEST(TraceSamples, InsertArray)
{
    auto t = traceOf(std::vector<float>(20, 1.0f));
    auto same = Array_Float_1D::instance(20);
    same->clear(2.0f);
    // Holding the old pointer lets the test tell a copy into the existing array from a
    // replacement. Equal lengths keep the array, so other holders of it see the new samples.
    const auto kept = t->m_samples;
    t->insertArray(same);
    EXPECT_EQ(t->m_samples, kept); // copied in place
    EXPECT_EQ(values(t->m_samples), std::vector<float>(20, 2.0f));

    auto longer = Array_Float_1D::instance(30);
    longer->clear(3.0f);
    t->insertArray(longer);
    EXPECT_EQ(t->m_samples->m_length, 30u);
    longer->put(0, 9.0f);
    EXPECT_EQ(t->m_samples->m_data[0], 3.0f); // a copy of the caller's array
    // A null array is ignored and the samples stay as they were.
    t->insertArray(std::shared_ptr<Array_Float_1D>());
    EXPECT_EQ(t->m_samples->m_length, 30u);
    t->insertArray(traceOf({7, 8, 9})->m_samples); // a short trace stays short
    EXPECT_EQ(values(t->m_samples), (std::vector<float>{7, 8, 9}));
    t->insertArray(traceOf(std::vector<float>(30, 0.0f))->m_samples);

    float raw[4] = {1, 2, 3, 4};
    // With false, four raw values overwrite the front of the 30 samples and the length is kept.
    // With true and no sample array, the trace gets one of exactly four, below the usual minimum
    // of 10.
    t->insertArray(4, raw, false);
    EXPECT_EQ(t->m_samples->m_length, 30u);
    EXPECT_EQ(t->m_samples->m_data[3], 4.0f);
    EXPECT_EQ(t->m_samples->m_data[4], 0.0f);
    t->m_samples.reset();
    t->insertArray(4, raw, true);
    EXPECT_EQ(values(t->m_samples), (std::vector<float>{1, 2, 3, 4}));
}

TEST(TraceSamples, PolarityCopy)
{
    struct Case {
        int32_t requested;
        int32_t stored;
    };
    // Only -1 is stored as reversed; every other request becomes 1, including -2 and 0.
    for (const auto& c : std::vector<Case>{{0, 1}, {-2, 1}, {-1, -1}, {1, 1}, {5, 1}}) {
        Trace t(10, 0, 0.0f, 1.0f);
        t.polarity_set(c.requested);
        EXPECT_EQ(t.m_polarity, c.stored) << c.requested;
    }

    auto t = traceOf({1, -2, 3});
    t->polarity_set(-1);
    const auto flipped = t->array_polarity();
    EXPECT_EQ(values(flipped), (std::vector<float>{-1, 2, -3}));
    EXPECT_EQ(values(t->m_samples), (std::vector<float>{1, -2, 3}));
    // The polarity copy is refreshed on each call but keeps its array, so a pointer from an
    // earlier call shows the new values afterwards. The call also writes the corrected polarity
    // back to the trace.
    t->m_samples->m_data[0] = 10.0f;
    t->m_polarity = 7; // any value other than -1 counts as 1
    EXPECT_EQ(t->array_polarity(), flipped);
    EXPECT_EQ(values(flipped), (std::vector<float>{10, -2, 3}));
    EXPECT_EQ(t->m_polarity, 1);

    t->m_samples.reset();
    // Without samples the caller gets a separate array of 10 elements, and the cached copy of
    // three stays in place.
    EXPECT_EQ(t->array_polarity()->m_length, 10u);
    EXPECT_EQ(t->m_samplesPolarity, flipped);
}

TEST(TraceExtras, FlagsAndExtraArrays)
{
    Trace t(500, 0, 0.0f, 1.0f);
    // A lookup with an unknown name stores the default it was given, so the default of a later
    // lookup no longer matters.
    EXPECT_TRUE(t.flag_get("A", true));
    EXPECT_TRUE(t.flag_get("A", false)); // inserted by the first call
    {
        // ... and carried by the next record.
        auto record = Buffer::instance(100);
        t.serialize(record);
        record->m_position = 0;
        EXPECT_EQ(Trace(record).m_flags, (std::map<std::string, bool>{{"A", true}}));
    }
    t.flag_put("A", false);
    EXPECT_FALSE(t.flag_get("A", true));

    // extra_exists leaves the map alone, whereas extra_get adds a zero-filled array as long as the
    // samples.
    EXPECT_FALSE(t.extra_exists("X"));
    auto x = t.extra_get("X");
    EXPECT_TRUE(t.extra_exists("X"));
    EXPECT_EQ(values(x), std::vector<float>(500, 0.0f));
    EXPECT_EQ(t.extra_get("X"), x); // the same shared array

    auto short400 = Array_Float_1D::instance(400);
    // An extra array must match the 500 samples. One of 400 is dropped for a new array at the next
    // extra_get, so pointers to the old one no longer belong to the trace.
    t.m_extras["X"] = short400;
    auto replaced = t.extra_get("X");
    EXPECT_NE(replaced, short400);
    EXPECT_EQ(replaced->m_length, 500u);

    // A trace shorter than the array minimum keeps one array per name.
    auto tiny = traceOf({1, 2, 3, 4, 5});
    // If the array were raised to the minimum of 10, it would never match the five samples, and
    // each lookup would replace it and lose the 7 stored below.
    auto curve = tiny->extra_get("Curve");
    EXPECT_EQ(curve->m_length, 5u);
    curve->m_data[2] = 7.0f;
    EXPECT_EQ(tiny->extra_get("Curve")->m_data[2], 7.0f);

    auto bounds = Bounds::instance();
    // A missing name or null bounds give false. Otherwise the bounds take the extremes of the
    // array, here -2 and 6 with zeros between.
    EXPECT_FALSE(t.extra_range(bounds, "Missing"));
    EXPECT_FALSE(t.extra_range(nullptr, "X"));
    replaced->m_data[3] = -2.0f;
    replaced->m_data[9] = 6.0f;
    EXPECT_TRUE(t.extra_range(bounds, "X"));
    EXPECT_TRUE(bounds->m_valid);
    EXPECT_EQ(bounds->m_min, -2.0);
    EXPECT_EQ(bounds->m_max, 6.0);
}

TEST(TraceExtras, StretchMute)
{
    auto t = traceOf({1, 2, 3});
    t->applyStretchMute(0.3f); // no stretch array: nothing changes
    EXPECT_EQ(values(t->m_samples), (std::vector<float>{1, 2, 3}));
    auto stretch = t->extra_get("TraceStretch");
    stretch->m_data[0] = 0.1f;
    stretch->m_data[1] = 0.3f;
    stretch->m_data[2] = 0.5f;
    // Only a stretch above the limit mutes: 0.3 equals the limit and keeps its sample, while 0.5
    // sets the third one to zero.
    t->applyStretchMute(0.3f);
    EXPECT_EQ(values(t->m_samples), (std::vector<float>{1, 2, 0}));

    auto shorter = traceOf({1, 2, 3, 4});
    auto few = Array_Float_1D::instance(2);
    // This case needs an array of really two elements; with ten, all four samples would be muted.
    few->confirm_length(2);
    few->clear(1.0f);
    shorter->m_extras["TraceStretch"] = few;
    // The short array is used as it is, and samples past its end are kept. Fetching it through
    // extra_get would swap it for zeros of length four and mute nothing.
    shorter->applyStretchMute(0.5f);
    EXPECT_EQ(values(shorter->m_samples), (std::vector<float>{0, 0, 3, 4}));
}

TEST(TraceInterpolation, InterpolatorsFollowTheTimeAxis)
{
    std::vector<float> ramp(20);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i);
    auto t = traceOf(ramp, 0, 4);
    t->m_initialTime0 = 100.0f;
    // The interpolators use the shifted time zero, 100 - 20 = 80. Time 80 + 4 * 2.5 = 90 therefore
    // falls halfway between samples 2 and 3 and gives 2.5 on the ramp.
    t->shiftTime0(-20.0f);

    auto linear = t->arrayInterpolator(); // linear when none was made
    ASSERT_NE(dynamic_cast<LinearArrayInterpolator1D*>(linear.get()), nullptr);
    EXPECT_NEAR(linear->interpolate(80.0f + 4.0f * 2.5f), 2.5f, 1e-5f);
    EXPECT_EQ(t->arrayInterpolator(), linear);

    t->arrayInterpolator_InitCubic();
    ASSERT_NE(dynamic_cast<CubicArrayInterpolator1D*>(t->m_interpolator.get()), nullptr);
    EXPECT_NEAR(t->m_interpolator->interpolate(80.0f + 4.0f * 7.5f), 7.5f, 1e-4f);

    // The interpolator keeps the samples it was prepared on until prepared again.
    t->m_samples->multiply(2.0f);
    EXPECT_NEAR(t->m_interpolator->interpolate(80.0f + 4.0f * 7.5f), 7.5f, 1e-4f);
    // Code that changes samples has to call this before interpolating again; only then does the
    // result double from 7.5 to 15.
    t->arrayInterpolator_PrepInput();
    EXPECT_NEAR(t->m_interpolator->interpolate(80.0f + 4.0f * 7.5f), 15.0f, 1e-4f);
}

TEST(TraceInterpolation, ProbabilityCurveFromTheMixtureList)
{
    Trace t(100, 0, 1000.0f, 2.0f);
    t.shiftTime0(50.0f); // the curve starts at the initial time zero
    // The mean of 1100 falls on sample 50, as 1000 + 2 * 50. Had the curve followed the shifted
    // time of 1050, the peak would be at sample 25.
    t.m_mixtureList->add(1100.0f, 4.0f, 1.0f, 0.0f);
    t.calculate_probability_distribution_from_mixture_list(3.0f, "Probability");
    const auto curve = t.m_extras.at("Probability");
    ASSERT_EQ(curve->m_length, 100u);
    // The samples checked are both ends and the three around the peak. Each must equal the factor
    // 3 times the list's probability at that time for a width of one interval.
    for (uint64_t i : {0u, 49u, 50u, 51u, 99u})
        EXPECT_FLOAT_EQ(curve->m_data[i], 3.0f * t.m_mixtureList->probability(1000.0f + 2.0f * i, 2.0f)) << i;
    EXPECT_GT(curve->m_data[50], curve->m_data[48]);
    // Sample 0 lies 100 from the mean, which is 25 sigmas, so far out that the stored float is
    // exactly 0.
    EXPECT_EQ(curve->m_data[0], 0.0f);
}
