/*
 * Pins down the stored form of DelayTime_VelocityLimits and how its list behaves when read and
 * indexed. The tests write a list or a hand-made record into a Buffer, rewind it, and read it back
 * through instance. Whatever the record held, get must still hand out a usable entry.
 */
#include "DelayTime/DelayTime_VelocityLimits.h"
#include "Shared/Base/Buffer.h"

#include "Capture.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {
// Writing leaves m_position behind the last byte, so it must go back to 0 before instance can read
// the same buffer.
std::shared_ptr<Buffer> rewound(const std::shared_ptr<Buffer>& b)
{
    b->m_position = 0;
    return b;
}
} // namespace

TEST(DelayTimeVelocityLimits, DefaultListWritesTheBytesStoredModelsHold)
{
    DelayTime_VelocityLimits list;
    auto buffer = std::make_shared<Buffer>(16);
    list.serialize(buffer);
    const Bytes bytes = written(buffer);
    // Three 32-bit header values take 12 bytes and 20 entries take 18 each: 12 + 360 = 372.
    ASSERT_EQ(bytes.size(), 372u);
    const Bytes head = {0xd3, 0x7d, 0x01, 0x00, 0xe8, 0x03, 0x00, 0x00, 0x14, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12), head);
    const Bytes entry = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x24,
                         0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4c, 0xdd, 0x40};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Bytes(bytes.begin() + 12 + 18 * i, bytes.begin() + 30 + 18 * i), entry) << i;
}

TEST(DelayTimeVelocityLimits, FlagsBranchesAndGrowth)
{
    DelayTime_VelocityLimits list;
    list.get(3)->Apply = true;
    list.get(3)->Minimum = 1500;
    auto buffer = std::make_shared<Buffer>(16);
    list.serialize(buffer);
    // A stored flag of 2 reads as set and is written back as 1.
    buffer->m_array[12 + 18 * 3] = 2;
    auto read = DelayTime_VelocityLimits::instance(rewound(buffer));
    ASSERT_EQ(read->m_list.size(), 20u);
    EXPECT_TRUE(read->get(3)->Apply);
    EXPECT_EQ(read->get(3)->Minimum, 1500);
    auto again = std::make_shared<Buffer>(16);
    read->serialize(again);
    EXPECT_EQ(again->getInt16(12 + 18 * 3), 1);

    EXPECT_EQ(read->get(0), read->get(1));
    EXPECT_EQ(read->get(-3), read->get(1));
    // Asking for entry 25 of a list of 20 extends it to indexes 0 to 25, filled with defaults.
    // Indexes below 1 give entry 1 instead.
    auto grown = read->get(25);
    EXPECT_EQ(read->m_list.size(), 26u);
    EXPECT_FALSE(grown->Apply);
    EXPECT_EQ(grown->Minimum, 10);
    EXPECT_EQ(grown->Maximum, 30000);
}

TEST(DelayTimeVelocityLimits, BadRecordsGiveAnEmptyListThatStillServesDefaults)
{
    struct Case {
        int32_t magic;
        int32_t count;
        int64_t reports;
    };
    // Wrong magic, count 0, and a count far beyond the bytes left (one report, no allocation).
    for (const Case c : {Case{97746, 20, 0}, Case{97747, 0, 0}, Case{97747, 100000000, 1}}) {
        auto buffer = std::make_shared<Buffer>(16);
        buffer->putInt32(c.magic);
        buffer->putInt32(1000);
        buffer->putInt32(c.count);
        // Only two bytes follow the header, far too few for the 100000000 entries of the last
        // case.
        buffer->putInt16(1);
        std::shared_ptr<DelayTime_VelocityLimits> list;
        const auto cap = capture([&] { list = DelayTime_VelocityLimits::instance(rewound(buffer)); });
        EXPECT_EQ(cap.reports, c.reports) << c.magic << " " << c.count;
        EXPECT_TRUE(list->m_list.empty());
        auto entry = list->get(1);
        EXPECT_EQ(list->m_list.size(), 2u);
        EXPECT_FALSE(entry->Apply);
        EXPECT_EQ(entry->Minimum, 10);
        EXPECT_EQ(entry->Maximum, 30000);
    }
}
