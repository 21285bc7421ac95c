#pragma once

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"

#include <memory>
#include <string>

// How a store holds an object of a higher room or folder: its record in a buffer under a key.
// The typed slots of DataStore are defined beside the types they name, each through these two.

namespace Velmora::DataStoreObjects {

// Every object put: the object's record in a new buffer whose cursor marks the record's end.
template <typename T>
void put(DataStore& store, const std::string& key, const std::shared_ptr<T>& object)
{
    if (!object)
        return;
    auto buffer = Buffer::instance(100);
    object->serialize(buffer);
    store.buffer_put(key, buffer);
}

// Every object get: the stored buffer, rewound, read in place, so that its cursor ends at the
// record's end; without a buffer, the object made of the fallback arguments and nothing stored.
template <typename T, typename... Fallback>
std::shared_ptr<T> get(DataStore& store, const std::string& key, Fallback... fallback)
{
    if (!store.buffer_exists(key))
        return std::make_shared<T>(fallback...);
    return std::make_shared<T>(store.buffer_get(key));
}

} // namespace Velmora::DataStoreObjects

namespace Velmora {

// A read of a stored buffer that leaves its cursor where it was when the read fails.
template <class Read>
void DataStore::buffer_readKeeping(const std::string& key, Read read)
{
    const uint64_t cursor = m_buffers.at(key)->m_position;
    auto stored = buffer_get(key);
    if (!read(stored))
        stored->m_position = cursor;
}

} // namespace Velmora
