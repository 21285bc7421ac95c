#include "Shared/Tables/ColumnSaveQueue.h"

#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <set>

namespace Velmora {

struct ColumnSaveQueue::Entry {
    // No thread waits to write it: its parts are written by the writer of the part before each.
    bool left = false;
    int outstanding = 0; // parts not written yet
    std::vector<std::string> refused;
};

struct ColumnSaveQueue::Part {
    std::string folder; // as the lock order resolves it, so that two spellings meet
    Saves saves;
    std::shared_ptr<Entry> entry;
    bool writing = false;
};

class ColumnSaveQueue::Turn {
public:
    Turn(std::shared_ptr<ColumnSaveQueue> queue, std::shared_ptr<Entry> entry)
        : m_queue(std::move(queue)), m_entry(std::move(entry))
    {
    }
    ~Turn() { m_queue->letGo(m_entry); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

    const std::shared_ptr<ColumnSaveQueue> m_queue;
    const std::shared_ptr<Entry> m_entry;
};

namespace {

// Writes the copies of one folder; a copy whose save fails or throws is named.
std::vector<std::string> saveAll(const ColumnSaveQueue::Saves& saves)
{
    std::vector<std::string> refused;
    for (const auto& save : saves) {
        bool saved = false;
        std::string why;
        try {
            saved = save.save();
        } catch (const std::exception& e) {
            why = std::string(": ") + e.what();
        } catch (...) {
            why = ": an unknown failure";
        }
        if (!saved)
            refused.push_back(save.files->m_folder + "/" + save.column + why);
    }
    return refused;
}

} // namespace

std::shared_ptr<ColumnSaveQueue> ColumnSaveQueue::of(const std::string& root)
{
    if (root.empty())
        return std::shared_ptr<ColumnSaveQueue>(new ColumnSaveQueue);
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<ColumnSaveQueue>> queues;
    const std::string key = FolderLock::lockOrderKey(root);
    std::lock_guard<std::mutex> lock(mutex);
    std::erase_if(queues, [](const auto& entry) { return entry.second.expired(); });
    if (auto held = queues[key].lock())
        return held;
    std::shared_ptr<ColumnSaveQueue> made(new ColumnSaveQueue);
    queues[key] = made;
    return made;
}

std::list<std::shared_ptr<ColumnSaveQueue::Part>> ColumnSaveQueue::split(const std::shared_ptr<Entry>& entry,
                                                                       Saves saves)
{
    std::list<std::shared_ptr<Part>> parts;
    std::map<std::string, std::shared_ptr<Part>> byFolder;
    for (auto& save : saves) {
        if (!save.files)
            continue;
        const std::string folder = FolderLock::lockOrderKey(save.files->m_folder);
        auto& part = byFolder[folder];
        if (!part) {
            part = std::make_shared<Part>();
            part->folder = folder;
            part->entry = entry;
            parts.push_back(part);
        }
        part->saves.push_back(std::move(save));
    }
    entry->outstanding = static_cast<int>(parts.size());
    return parts;
}

void ColumnSaveQueue::append(std::list<std::shared_ptr<Part>> parts)
{
    // An older copy of a column that no one writes yet would only be written over by the newer
    // one after it: it is dropped. Its part stays in its place, with what else it holds or
    // with nothing, so that whoever was to write it still hands its folder on to the next.
    for (const auto& part : parts) {
        std::set<std::string> columns;
        for (const auto& save : part->saves)
            columns.insert(save.column);
        for (const auto& older : m_parts)
            if (!older->writing && older->folder == part->folder)
                std::erase_if(older->saves, [&](const TableFileManager::ColumnCopy& save) {
                    return columns.count(save.column) > 0;
                });
    }
    m_parts.splice(m_parts.end(), parts);
}

std::shared_ptr<ColumnSaveQueue::Part> ColumnSaveQueue::take(const std::shared_ptr<Entry>& entry)
{
    std::set<std::string> behind;
    for (const auto& part : m_parts) {
        // Only the first part of a folder may be written; the ones after it wait for it.
        if (!behind.insert(part->folder).second || part->writing)
            continue;
        if (entry ? part->entry == entry : part->entry->left) {
            part->writing = true;
            return part;
        }
    }
    return nullptr;
}

void ColumnSaveQueue::writeTaken(std::shared_ptr<Part> part, std::unique_lock<std::mutex>& lock)
{
    while (part) {
        // No thread waits for a folder lock with the queue's mutex held.
        lock.unlock();
        std::vector<std::string> refused = saveAll(part->saves);
        lock.lock();
        auto& entry = *part->entry;
        entry.refused.insert(entry.refused.end(), refused.begin(), refused.end());
        --entry.outstanding;
        m_parts.remove(part);
        // The next part of this folder, if no thread waits to write it, follows at once.
        const std::string folder = part->folder;
        part.reset();
        const auto next = std::find_if(m_parts.begin(), m_parts.end(),
                                       [&](const std::shared_ptr<Part>& p) { return p->folder == folder; });
        if (next != m_parts.end() && !(*next)->writing && (*next)->entry->left) {
            part = *next;
            part->writing = true;
        }
        m_changed.notify_all();
    }
}

std::shared_ptr<ColumnSaveQueue::Turn> ColumnSaveQueue::queue(Saves saves)
{
    auto entry = std::make_shared<Entry>();
    auto parts = split(entry, std::move(saves));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        append(std::move(parts));
    }
    // The queue lives as long as a turn of it.
    return std::make_shared<Turn>(shared_from_this(), entry);
}

std::vector<std::string> ColumnSaveQueue::write(const std::shared_ptr<Turn>& turn)
{
    if (!turn)
        return {};
    if (turn->m_queue.get() != this)
        return turn->m_queue->write(turn);
    const std::shared_ptr<Entry>& entry = turn->m_entry;
    std::unique_lock<std::mutex> lock(m_mutex);
    bool said = false;
    for (;;) {
        // Its own parts, then any part let go that nothing before it will write (a turn
        // dropped unwritten): it is ahead of this one's in its folder anyway.
        auto part = take(entry);
        if (!part)
            part = take(nullptr);
        if (part) {
            writeTaken(std::move(part), lock);
            continue;
        }
        if (entry->outstanding == 0)
            break;
        ++m_waiting;
        if (said) {
            m_changed.wait(lock);
        } else if (m_changed.wait_for(lock, std::chrono::milliseconds(FolderLock::WaitNoticeAfterMs)) ==
                   std::cv_status::timeout) {
            said = true;
            std::string folder;
            for (const auto& p : m_parts)
                if (p->entry == entry) {
                    folder = p->folder;
                    break;
                }
            Errors::printLine("Waiting to write the columns of " + folder +
                              " behind the geometry edits made before this one");
        }
        --m_waiting;
    }
    return entry->refused;
}

void ColumnSaveQueue::writeOrLeave(Saves saves)
{
    auto entry = std::make_shared<Entry>();
    entry->left = true;
    auto parts = split(entry, std::move(saves));
    std::unique_lock<std::mutex> lock(m_mutex);
    append(std::move(parts));
    // A turn let go unwritten is ahead of these in its folder: this caller is its next writer.
    for (;;) {
        auto part = take(entry);
        if (!part)
            part = take(nullptr);
        if (!part)
            break;
        writeTaken(std::move(part), lock);
    }
}

void ColumnSaveQueue::letGo(const std::shared_ptr<Entry>& entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    entry->left = true;
    m_changed.notify_all();
}

int ColumnSaveQueue::waiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting;
}

} // namespace Velmora
