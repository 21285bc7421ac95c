#pragma once

#include "Shared/Tables/TableFileManager.h"

#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

// The column saves of one data root (a merge's geometry tables and those of its models), written
// in the order they were queued: a save into a folder is written only after every save queued
// before it into that folder, whichever threads write them, so an older copy of a column never
// lands over a newer one. Folders do not wait for each other: a folder another run holds keeps
// back only the saves into it. A copy queued over a copy of the same column of the same folder
// that is not being written yet takes its place. Each column file is replaced whole
// (TableFileManager), so a reader of a folder meanwhile finds a column as it was or as it is now.
class ColumnSaveQueue : public std::enable_shared_from_this<ColumnSaveQueue> {
public:
    using Saves = std::vector<TableFileManager::ColumnCopy>;
    // A place in the queue, taken by queue(). A turn let go before it was written is left to the
    // queue: the writer of the saves before it, or the next write() of the queue, writes it.
    class Turn;

    // The queue of the data root at that path: one per resolved path in this process, so that
    // every object of one merge writes through the same one; for "" a queue of the caller's own.
    static std::shared_ptr<ColumnSaveQueue> of(const std::string& root);

    // The saves put behind every save queued before, for write() on a thread that may wait (a
    // worker). Cheap: made by the thread that made the edit, so that the queue keeps the order
    // in which the edits were made.
    std::shared_ptr<Turn> queue(Saves saves);
    // Writes the turn's saves on this thread, those into each folder once the saves queued
    // before them into it are written, waiting for them meanwhile (said once past a second); the
    // columns that were not saved, as "<folder>/<column>". Throws nothing.
    std::vector<std::string> write(const std::shared_ptr<Turn>& turn);
    // For a thread that may not wait for other writers (the interface thread, a model's
    // opening): the saves into folders that no earlier save waits for are written now, here;
    // the others are left to the writer of the saves before them, which writes them after its
    // own. Each save says its own failure (TableFileManager).
    void writeOrLeave(Saves saves);

    // Threads waiting in write() for saves queued before theirs: for tests that hold a writer.
    int waiting() const;

    ColumnSaveQueue(const ColumnSaveQueue&) = delete;
    ColumnSaveQueue& operator=(const ColumnSaveQueue&) = delete;

private:
    ColumnSaveQueue() = default;

    struct Entry;
    struct Part;

    // The saves of one entry split by folder, in the order their folders first come.
    static std::list<std::shared_ptr<Part>> split(const std::shared_ptr<Entry>& entry, Saves saves);
    // Under m_mutex: the parts put at the end, the copies they hold taken out of the parts
    // queued before them that no thread writes yet (the parts themselves stay).
    void append(std::list<std::shared_ptr<Part>> parts);
    // Under m_mutex: the first part that may be written now (no part queued before it into its
    // folder) of that entry, or of an entry let go when entry is null; marked as being written.
    std::shared_ptr<Part> take(const std::shared_ptr<Entry>& entry);
    // Writes a taken part with m_mutex let go, then, on the same folder, each next part whose
    // entry no thread waits for; lock is held again on return.
    void writeTaken(std::shared_ptr<Part> part, std::unique_lock<std::mutex>& lock);
    void letGo(const std::shared_ptr<Entry>& entry);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::list<std::shared_ptr<Part>> m_parts; // not yet written, in the order they were queued
    int m_waiting = 0;
};

} // namespace Velmora
