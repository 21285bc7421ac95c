/*
 * Gives DataStore its typed access to Branch objects by forwarding to the shared DataStoreObjects
 * helpers, with the caller's `ok` flag handed on in the checked variant.
 */
#include "Shared/Base/DataStore.h"

#include "DelayTime/Branch.h"
#include "Shared/Base/DataStore_Objects.h"

namespace Velmora {

void DataStore::buffer_Branch_put(const std::string& key, const std::shared_ptr<Branch>& branch)
{
    DataStoreObjects::put(*this, key, branch);
}

std::shared_ptr<Branch> DataStore::buffer_Branch_get(const std::string& key)
{
    return DataStoreObjects::get<Branch>(*this, key);
}

std::shared_ptr<Branch> DataStore::buffer_Branch_get(const std::string& key, bool& ok)
{
    return DataStoreObjects::getChecked<Branch>(*this, key, ok);
}

} // namespace Velmora
