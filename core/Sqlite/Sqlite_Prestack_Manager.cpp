/*
 * Hands out one shared prestack view per path under a single lock, held while a file opens, so
 * that two threads asking for the same path get one view.
 */
#include "Sqlite/Sqlite_Prestack_Manager.h"

#include "Sqlite/Sqlite_Prestack.h"

namespace Velmora {

std::shared_ptr<Sqlite_Prestack> Sqlite_Prestack_Manager::get(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& view = m_views[path];
    if (!view)
        view = std::make_shared<Sqlite_Prestack>(path);
    else if (!view->m_valid)
        view = std::make_shared<Sqlite_Prestack>(path);
    return view;
}

void Sqlite_Prestack_Manager::remove(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_views.erase(path);
}

} // namespace Velmora
