/*
 * Checks that Bounds and Polygon values put into a DataStore survive writing the store to a Buffer
 * and reading it back. Both tests also look up a key with nothing stored, which must yield an
 * empty object and not create the entry.
 */
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Geometry/Polygon.h"

#include <gtest/gtest.h>

using namespace Velmora;

namespace {

// The store after its record has been written and read back.
std::shared_ptr<DataStore> roundTrip(const std::shared_ptr<DataStore>& store)
{
    auto buffer = Buffer::instance(100);
    store->serialize(buffer);
    // Serializing leaves the position at the end of the record, so it is rewound before reading.
    buffer->m_position = 0;
    return DataStore::instance(buffer, true);
}

} // namespace

TEST(DataStoreObjects, BoundsRoundTripAndMissingKey)
{
    auto store = DataStore::instance();
    store->buffer_Bounds_put("Range", nullptr);
    EXPECT_FALSE(store->buffer_exists("Range"));
    // The result is dereferenced next, so a lookup that finds nothing must still return an object.
    auto missing = store->buffer_Bounds_get("Range");
    EXPECT_FALSE(missing->m_valid);
    EXPECT_FALSE(store->buffer_exists("Range"));

    auto bounds = Bounds::instance();
    bounds->expand(-2.5);
    bounds->expand(7.25);
    store->buffer_Bounds_put("Range", bounds);
    auto read = roundTrip(store)->buffer_Bounds_get("Range");
    EXPECT_TRUE(read->m_valid);
    EXPECT_DOUBLE_EQ(read->m_min, -2.5);
    EXPECT_DOUBLE_EQ(read->m_max, 7.25);
}

TEST(DataStoreObjects, PolygonRoundTripAndMissingKey)
{
    auto store = DataStore::instance();
    EXPECT_EQ(store->buffer_Polygon_get("Outline")->size(), 0);
    EXPECT_FALSE(store->buffer_exists("Outline"));

    auto polygon = std::make_shared<Polygon>();
    polygon->add(0, 0);
    polygon->add(10, 0);
    polygon->add(5, 8);
    store->buffer_Polygon_put("Outline", polygon);
    auto back = roundTrip(store);
    // The second pass shows that reading an entry does not use it up.
    for (int pass = 0; pass < 2; ++pass) {
        auto read = back->buffer_Polygon_get("Outline");
        ASSERT_EQ(read->size(), 3);
        EXPECT_DOUBLE_EQ(read->x(2), 5);
        EXPECT_DOUBLE_EQ(read->y(2), 8);
    }
}
