/*
 * Finds shared Program_Merge objects by a linear search of one vector and opens a missing one
 * through Program_Merge::instance. Search, opening and insertion happen under one hold of m_mutex,
 * so two threads asking for the same pair get the same object. Removal relies on the shared_ptr
 * counts.
 */
#include "ProgramLogic/Program_Merge_Collection.h"

#include "ProgramLogic/Program_Merge.h"

#include <iostream>

namespace Velmora {

Program_Merge_Collection::Program_Merge_Collection() = default;

Program_Merge_Collection::~Program_Merge_Collection() = default;

Program_Merge_Collection& Program_Merge_Collection::singleton()
{
    // Initialised once, even when several threads make the first call together.
    static Program_Merge_Collection collection;
    return collection;
}

std::shared_ptr<Program_Merge> Program_Merge_Collection::merge(const std::string& name,
                                                               const std::string& projectPath)
{
    std::string refusal;
    return merge(name, projectPath, refusal);
}

std::shared_ptr<Program_Merge> Program_Merge_Collection::merge(const std::string& name, const std::string& projectPath,
                                                               std::string& refusal)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Cleared before the search, so a cached hit does not come back with the text of an earlier
    // failure.
    refusal.clear();
    for (const auto& merge : m_list)
        if (merge && merge->m_name == name && merge->m_projectPath == projectPath)
            return merge;
    // The opening has reported why; a cached invalid object would hide a merge made later.
    auto merge = Program_Merge::instance(name, projectPath, refusal);
    if (!merge)
        return {};
    m_list.push_back(merge);
    return merge;
}

void Program_Merge_Collection::remove_unused()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Going backwards, an erase shifts only entries already visited: of 3, erasing index 1 moves
    // the last to 1 and the loop goes on at 0. An empty list ends at once, before the unsigned
    // index could wrap.
    for (size_t i = m_list.size(); i-- > 0;) {
        std::shared_ptr<Program_Merge> merge = m_list[i];
        if (!merge) {
            m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The list and this reference: nobody else holds it.
        if (merge.use_count() > 2)
            continue;
        std::cout << "Program_Merge_Collection::remove_unused() " << "  " << merge->m_name << std::endl;
        // The local reference outlives the erase, so the merge's destructor runs at the end of
        // this pass, with the mutex still held.
        m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(i));
        // Releasing the last reference here saves the merge's description and grid.
    }
}

void Program_Merge_Collection::print()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const auto& entry : m_list) {
        // This copy counts too: a merge held only by the list prints 2.
        std::shared_ptr<Program_Merge> merge = entry;
        if (!merge)
            continue;
        std::cout << "Program_Merge_Collection::print() " << " m_list.size()  " << m_list.size() << "   "
                  << merge->m_name << "   " << merge->m_projectPath << "   " << merge.use_count() << std::endl;
    }
}

} // namespace Velmora
