/*
 * Keeps, per model folder, the list of works in progress and signals when it changes. hold()
 * appends a text and returns a guard whose release removes it, running() reads the oldest text
 * left, and announceRead() passes a model on without touching the list.
 */
#include "AANS/AANS_ModelWork.h"

#include "Shared/Utf8.h"

#include <algorithm>

namespace Velmora {

AANS_ModelWork& AANS_ModelWork::singleton()
{
    static AANS_ModelWork work;
    return work;
}

std::shared_ptr<void> AANS_ModelWork::hold(const std::string& folder, const QString& what)
{
    AANS_ModelWork& work = singleton();
    work.m_works[folder].push_back(what);
    emit work.changed(Utf8::toQt(folder));
    // The guard points at nothing but still runs its deleter, so it tests as false while the work
    // is on. Of two works with the same text, one entry goes per release.
    return std::shared_ptr<void>(nullptr, [folder, what](void*) {
        AANS_ModelWork& w = singleton();
        auto found = w.m_works.find(folder);
        if (found == w.m_works.end())
            return;
        auto& list = found->second;
        const auto at = std::find(list.begin(), list.end(), what);
        if (at != list.end())
            list.erase(at);
        if (list.empty())
            w.m_works.erase(found);
        emit w.changed(Utf8::toQt(folder));
    });
}

QString AANS_ModelWork::running(const std::string& folder)
{
    const auto& works = singleton().m_works;
    const auto found = works.find(folder);
    return found == works.end() || found->second.empty() ? QString() : found->second.front();
}

void AANS_ModelWork::announceRead(const std::string& folder, const std::shared_ptr<AANS_Model>& model)
{
    emit singleton().modelRead(Utf8::toQt(folder), model);
}

} // namespace Velmora
