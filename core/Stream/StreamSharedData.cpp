/*
 * Records marked pick columns as map keys under one mutex, so marking a column twice leaves one
 * entry.
 */
#include "Stream/StreamSharedData.h"

namespace Velmora {

StreamSharedData::StreamSharedData() = default;

StreamSharedData::~StreamSharedData() = default;

void StreamSharedData::pickColumn_set(const std::string& column)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pickColumns[column] = true;
}

std::map<std::string, bool> StreamSharedData::pickColumns() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The copy is complete before the lock is released.
    return m_pickColumns;
}

void StreamSharedData::pickColumns_clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pickColumns.clear();
}

} // namespace Velmora
