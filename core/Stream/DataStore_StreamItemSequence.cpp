/*
 * Saves a processing sequence under a key of the data store and rebuilds it from the stored
 * buffer.
 */
#include "Shared/Base/DataStore.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore_Objects.h"
#include "Stream/StreamItemSequence.h"

namespace Velmora {

void DataStore::buffer_StreamItemSequence_put(const std::string& key,
                                              const std::shared_ptr<StreamItemSequence>& sequence)
{
    DataStoreObjects::put(*this, key, sequence);
}

std::shared_ptr<StreamItemSequence> DataStore::buffer_StreamItemSequence_get(const std::string& key,
                                                                             const std::shared_ptr<StreamSharedData>& shared)
{
    // An absent key gives an empty sequence, not null and without the shared data attached.
    if (!buffer_exists(key))
        return std::make_shared<StreamItemSequence>();
    std::shared_ptr<StreamItemSequence> sequence;
    // The sequence is parsed inside the callback, whose result passes readOk() back to
    // buffer_readKeeping.
    buffer_readKeeping(key, [&](const std::shared_ptr<Buffer>& stored) {
        sequence = std::make_shared<StreamItemSequence>(shared, stored);
        return sequence->readOk();
    });
    return sequence;
}

} // namespace Velmora
