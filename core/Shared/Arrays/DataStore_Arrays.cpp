/*
 * Stores and fetches arrays by string key, one put and two getters for each array type. The calls
 * hold no logic of their own: they pass the store, the key and the type to the DataStoreObjects
 * templates, and the getters add the dimensions of the substitute array. The key goes on unchanged
 * with no type mark added here, so a value should be fetched with the getter that matches its put.
 */
#include "Shared/Base/DataStore.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/DataStore_Objects.h"

namespace Velmora {

namespace {

// What the array readers give for a rejected record: a missing key gives the same, so a missing
// key never reaches a reader that would end the process on the empty record.
constexpr uint64_t kRejected1D = 10;
// Equal to the last template argument of Array_Float_2D, so the two have to change together. The
// double grids use it as well.
constexpr int32_t kRejected2D = 22;
// Boolean grids have their own size, so their getters must not borrow the 22 of the floating
// grids.
constexpr int32_t kRejectedBool2D = 11;

} // namespace

// The arrays: without a buffer, the array their reader gives for a rejected record, so a missing
// key never reaches a reader that would end the process on the empty record.
void DataStore::buffer_IARR1_put(const std::string& key, const std::shared_ptr<Array_I32_1D>& array)
{
    DataStoreObjects::put(*this, key, array);
}

std::shared_ptr<Array_I32_1D> DataStore::buffer_IARR1_get(const std::string& key)
{
    // A missing key gives 10 cells here, the same as Array_I32_1D::MinimumLength. A stored array
    // can have that length too, so the length does not show whether the key existed.
    return DataStoreObjects::get<Array_I32_1D>(*this, key, kRejected1D);
}

std::shared_ptr<Array_I32_1D> DataStore::buffer_IARR1_get(const std::string& key, bool& ok)
{
    // Passes the caller's flag on by reference, for callers that need more than the returned array
    // to go by.
    return DataStoreObjects::getChecked<Array_I32_1D>(*this, key, ok, kRejected1D);
}

void DataStore::buffer_DARR1_put(const std::string& key, const std::shared_ptr<Array_Double_1D>& array)
{
    DataStoreObjects::put(*this, key, array);
}

std::shared_ptr<Array_Double_1D> DataStore::buffer_DARR1_get(const std::string& key)
{
    return DataStoreObjects::get<Array_Double_1D>(*this, key, kRejected1D);
}

std::shared_ptr<Array_Double_1D> DataStore::buffer_DARR1_get(const std::string& key, bool& ok)
{
    return DataStoreObjects::getChecked<Array_Double_1D>(*this, key, ok, kRejected1D);
}

void DataStore::buffer_FARR1_put(const std::string& key, const std::shared_ptr<Array_Float_1D>& array)
{
    DataStoreObjects::put(*this, key, array);
}

std::shared_ptr<Array_Float_1D> DataStore::buffer_FARR1_get(const std::string& key)
{
    return DataStoreObjects::get<Array_Float_1D>(*this, key, kRejected1D);
}

std::shared_ptr<Array_Float_1D> DataStore::buffer_FARR1_get(const std::string& key, bool& ok)
{
    return DataStoreObjects::getChecked<Array_Float_1D>(*this, key, ok, kRejected1D);
}

void DataStore::buffer_FARR2_put(const std::string& key, const std::shared_ptr<Array_Float_2D>& array)
{
    DataStoreObjects::put(*this, key, array);
}

std::shared_ptr<Array_Float_2D> DataStore::buffer_FARR2_get(const std::string& key)
{
    // The size is given twice, for rows and columns, so the substitute is a 22 by 22 grid.
    return DataStoreObjects::get<Array_Float_2D>(*this, key, kRejected2D, kRejected2D);
}

std::shared_ptr<Array_Float_2D> DataStore::buffer_FARR2_get(const std::string& key, bool& ok)
{
    return DataStoreObjects::getChecked<Array_Float_2D>(*this, key, ok, kRejected2D, kRejected2D);
}

void DataStore::buffer_DARR2_put(const std::string& key, const std::shared_ptr<Array_Double_2D>& array)
{
    DataStoreObjects::put(*this, key, array);
}

std::shared_ptr<Array_Double_2D> DataStore::buffer_DARR2_get(const std::string& key)
{
    // The template argument picks the reader, so a double grid is not read through the float
    // getter although both share a substitute size.
    return DataStoreObjects::get<Array_Double_2D>(*this, key, kRejected2D, kRejected2D);
}

std::shared_ptr<Array_Double_2D> DataStore::buffer_DARR2_get(const std::string& key, bool& ok)
{
    return DataStoreObjects::getChecked<Array_Double_2D>(*this, key, ok, kRejected2D, kRejected2D);
}

void DataStore::buffer_BARR2_put(const std::string& key, const std::shared_ptr<Array_Bool_2D>& array)
{
    DataStoreObjects::put(*this, key, array);
}

std::shared_ptr<Array_Bool_2D> DataStore::buffer_BARR2_get(const std::string& key)
{
    // The substitute here is 11 by 11.
    return DataStoreObjects::get<Array_Bool_2D>(*this, key, kRejectedBool2D, kRejectedBool2D);
}

std::shared_ptr<Array_Bool_2D> DataStore::buffer_BARR2_get(const std::string& key, bool& ok)
{
    // Takes the same substitute size as the overload without a flag, so both agree on what a
    // missing key returns.
    return DataStoreObjects::getChecked<Array_Bool_2D>(*this, key, ok, kRejectedBool2D, kRejectedBool2D);
}

} // namespace Velmora
