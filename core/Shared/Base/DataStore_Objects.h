#pragma once

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"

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

// Every object get: a copy of the stored record is read; when the reader accepts it (makes no
// report), the stored buffer's cursor moves to the record's end, as a read in place would leave
// it. A rejected record leaves the stored buffer untouched, so that a save writes it back as it
// came, and ok says so. Without a buffer: the object made of the fallback arguments, nothing
// stored, ok true.
// The key must hold a buffer; read is given the copy, rewound. Answers whether it was accepted.
template <typename Read>
bool readCopy(DataStore& store, const std::string& key, Read read)
{
    auto stored = store.buffer_get(key); // rewound
    const uint64_t bytes = stored->length();
    auto copy = stored->clone();
    const int64_t before = Errors::threadCount();
    read(copy);
    // A reader that reported, or read past the stored bytes (a short record reads zeros there),
    // did not read the record it was given.
    if (Errors::threadCount() != before)
        return false;
    if (copy->m_position > bytes) {
        Errors::handle("record ends early", __LINE__, "Shared/Base/DataStore_Objects.h");
        return false;
    }
    stored->m_position = copy->m_position;
    return true;
}

template <typename T, typename... Fallback>
std::shared_ptr<T> getChecked(DataStore& store, const std::string& key, bool& ok, Fallback... fallback)
{
    ok = true;
    if (!store.buffer_exists(key))
        return std::make_shared<T>(fallback...);
    std::shared_ptr<T> object;
    ok = readCopy(store, key, [&object](const std::shared_ptr<Buffer>& copy) { object = std::make_shared<T>(copy); });
    return object;
}

template <typename T, typename... Fallback>
std::shared_ptr<T> get(DataStore& store, const std::string& key, Fallback... fallback)
{
    bool ok = true;
    return getChecked<T>(store, key, ok, fallback...);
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
