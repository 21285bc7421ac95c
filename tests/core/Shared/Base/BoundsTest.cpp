/*
 * Checks how Bounds grows, widens, prints and is stored in a Buffer. A new object is not valid and
 * holds 0 and 0; the first value or valid range replaces those zeros, and later ones stretch the
 * ends. Records are read from the buffer's current position, so the tests rewind m_position
 * between writing and reading.
 */
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

std::shared_ptr<Bounds> range(double lo, double hi)
{
    auto b = Bounds::instance();
    b->expand(lo);
    b->expand(hi);
    return b;
}

} // namespace

TEST(Bounds, ExpandByValuesAndRanges)
{
    auto b = Bounds::instance();
    EXPECT_FALSE(b->m_valid);
    EXPECT_EQ(b->m_min, 0);
    EXPECT_EQ(b->m_max, 0);

    // The first value sets both ends. Merging it with the initial zeros would give 0 to 5 instead.
    b->expand(5);
    EXPECT_TRUE(b->m_valid);
    EXPECT_EQ(b->m_min, 5);
    EXPECT_EQ(b->m_max, 5);

    auto c = Bounds::instance();
    for (double v : {3.0, -2.0, 7.0, 1.0})
        c->expand(v);
    EXPECT_EQ(c->m_min, -2);
    EXPECT_EQ(c->m_max, 7);

    c->expand(std::shared_ptr<Bounds>());
    c->expand(Bounds::instance());
    EXPECT_EQ(c->m_min, -2);
    EXPECT_EQ(c->m_max, 7);

    auto d = Bounds::instance();
    // A range that is not yet valid takes over the other one whole, so the minimum is 1 and not
    // the initial 0.
    d->expand(range(1, 4));
    EXPECT_TRUE(d->m_valid);
    EXPECT_EQ(d->m_min, 1);
    EXPECT_EQ(d->m_max, 4);
    d->expand(range(-3, 2));
    EXPECT_EQ(d->m_min, -3);
    EXPECT_EQ(d->m_max, 4);
}

TEST(Bounds, AddPercent)
{
    struct Case {
        double lo, hi, percent, expectedLo, expectedHi;
    };
    // Each side moves by half the percentage of the width: 10 percent of 100 adds 5 at either end.
    // A zero width falls back on the magnitude of the values, and the margin is at least 0.0001,
    // even for a zero or negative percentage.
    const std::vector<Case> cases = {
        {0, 100, 10, -5, 105},
        {3, 3, 10, 2.9985, 3.0015}, // the magnitude term 0.05 * 0.01 * 3
        {0, 0, 10, -0.0001, 0.0001},
        {0, 0, 1000, -0.0001, 0.0001},
        {0, 100, 0, -0.0001, 100.0001},
        {0, 100, -20, -0.0001, 100.0001},
    };
    for (const auto& c : cases) {
        auto b = range(c.lo, c.hi);
        b->addPercent(c.percent);
        EXPECT_NEAR(b->m_min, c.expectedLo, 1e-12) << c.lo << " " << c.hi << " " << c.percent;
        EXPECT_NEAR(b->m_max, c.expectedHi, 1e-12) << c.lo << " " << c.hi << " " << c.percent;
    }
    auto empty = Bounds::instance();
    empty->addPercent(10);
    EXPECT_FALSE(empty->m_valid);
    EXPECT_EQ(empty->m_min, 0);
    EXPECT_EQ(empty->m_max, 0);
}

TEST(Bounds, Print)
{
    EXPECT_EQ(capture([] { range(1, 2)->print("x"); }).out, "Bounds::print x  1  2\n");
    // Numbers appear with six significant digits, so 1234567 is printed rounded.
    EXPECT_EQ(capture([] { range(-0.5, 1234567)->print("y"); }).out, "Bounds::print y  -0.5  1.23457e+06\n");
    EXPECT_EQ(capture([] { Bounds().print("x"); }).out, "Bounds::print x  Not valid\n");
}

TEST(Bounds, RecordBytesAndRoundTrip)
{
    auto buffer = Buffer::instance(10);
    range(1, 2)->serialize(buffer);
    // Little-endian layout: 4 bytes of magic (467812), 4 of version (1000), 2 for the valid flag,
    // then two 8-byte doubles, 1 and 2. That makes 26 bytes.
    const Bytes expected = {0x64, 0x23, 0x07, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                            0x00, 0x00, 0x00, 0xf0, 0x3f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40};
    ASSERT_EQ(buffer->m_position, 26u);
    EXPECT_EQ(Bytes(buffer->m_array, buffer->m_array + 26), expected);

    // Two records back to back, the second never valid: it carries 0 and 0.
    Bounds().serialize(buffer);
    // The second record starts at 26 and its header ends at 34; the remaining 18 bytes are the
    // flag and both doubles.
    EXPECT_EQ(Bytes(buffer->m_array + 34, buffer->m_array + 52), Bytes(18, 0));

    buffer->m_position = 0;
    auto first = Bounds::instance(buffer);
    auto second = Bounds::instance(buffer);
    EXPECT_EQ(buffer->m_position, 52u);
    EXPECT_TRUE(first->m_valid);
    EXPECT_EQ(first->m_min, 1);
    EXPECT_EQ(first->m_max, 2);
    EXPECT_FALSE(second->m_valid);

    // Swapped byte order is written and read symmetrically.
    auto swapped = Buffer::instance(26);
    swapped->m_swap = true;
    range(-7.25, 1e300)->serialize(swapped);
    // The lowest byte of the magic now comes last of its four bytes.
    EXPECT_EQ(swapped->m_array[3], 0x64);
    swapped->m_position = 0;
    Bounds back(swapped);
    EXPECT_EQ(back.m_min, -7.25);
    EXPECT_EQ(back.m_max, 1e300);
}

TEST(Bounds, RejectedRecords)
{
    struct Case {
        int32_t magic;
        int32_t version;
        std::vector<std::string> reports;
    };
    // An unknown version is refused silently, while a wrong magic is reported.
    const std::vector<Case> cases = {
        {467812, 1001, {}},
        {467813, 1000, {"Bad magic"}},
    };
    for (const auto& c : cases) {
        auto buffer = Buffer::instance(40);
        range(1, 2)->serialize(buffer);
        buffer->m_position = 0;
        // Overwrites just the 8 header bytes, so the flag and values behind them still describe a
        // valid range.
        buffer->putInt32(c.magic);
        buffer->putInt32(c.version);
        buffer->m_position = 0;
        std::shared_ptr<Bounds> b;
        const Captured out = capture([&] { b = Bounds::instance(buffer); });
        ASSERT_TRUE(b);
        EXPECT_FALSE(b->m_valid);
        EXPECT_EQ(out.messages(), c.reports);
        // Both header fields are consumed even when the magic is wrong, and reading stops before
        // the flag.
        EXPECT_EQ(buffer->m_position, 8u);
    }
    // A null buffer is reported rather than dereferenced: reading and writing produce two messages
    // in total, and the object stays not valid.
    const Captured out = capture([] {
        Bounds b(std::shared_ptr<Buffer>{});
        EXPECT_FALSE(b.m_valid);
        b.serialize(nullptr);
    });
    EXPECT_EQ(out.messages().size(), 2u);
}
