/*
 * Turns each event into one datagram. The send_ functions pass a small writer to event, which
 * fills the shared event store under the lock and hands it to send; send adds the process id,
 * serialises the store and gives the bytes to the subclass. The lock is recursive because send
 * takes it again while event still holds it. A thread in bounded mode that cannot get the lock
 * works on a private store and buffer instead.
 */
#include "Job/IPC_Sender.h"

#include "Gather/PickModData.h"
#include "Shared/Base/BoundedLock.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"

#include <unistd.h>

namespace Velmora {

namespace {
// Both are per thread: bounded waiting affects only the thread that asked for it, and threads
// sending at the same time do not overwrite each other's event type.
thread_local bool t_bounded = false;
thread_local std::string t_event;
} // namespace

IPC_Sender::IPC_Sender()
    : m_eventStore(DataStore::instance())
    , m_sendBuffer(Buffer::instance(0))
    , m_pid(static_cast<int32_t>(::getpid()))
{
}

IPC_Sender::~IPC_Sender()
{
    m_sendBuffer.reset();
    m_eventStore.reset();
}

IPC_Sender::BoundedWaits::BoundedWaits()
    : m_previous(t_bounded)
{
    // The earlier value is kept and put back by the destructor, so the end of a nested guard does
    // not switch off the outer one.
    t_bounded = true;
}

IPC_Sender::BoundedWaits::~BoundedWaits()
{
    t_bounded = m_previous;
}

// Expects a lock built with std::defer_lock. Outside bounded mode it blocks until it has the
// mutex, so false can come only from a bounded wait.
bool IPC_Sender::take(Lock& lock)
{
    if (!t_bounded) {
        lock.lock();
        return true;
    }
    return lockWithin(lock, BoundedWait);
}

const std::string& IPC_Sender::currentEvent()
{
    return t_event;
}

bool IPC_Sender::send(std::shared_ptr<DataStore> store)
{
    if (!store)
        return false;
    Lock lock(m_lock, std::defer_lock);
    const bool held = take(lock);
    // Without the lock the shared send buffer may be in use: a private one serves this datagram.
    const std::shared_ptr<Buffer> buffer = held ? m_sendBuffer : Buffer::instance(0);

    store->value_put(IPC::PID, std::to_string(m_pid));
    // The buffer is reused, so the cursor goes back to 0 first; after serialize it gives the
    // record length.
    buffer->m_position = 0;
    store->serialize(buffer);
    const int64_t length = static_cast<int64_t>(buffer->m_position);
    // 65507 bytes still go out whole. A record of 70000 is replaced by its reduced form, with
    // "EventTruncated" set to 70000.
    if (length > MaxDatagram) {
        // A receiver cannot take it whole: the event goes out without its lists and buffers.
        buffer->m_position = 0;
        reducedEvent(store, length)->serialize(buffer);
    }
    // Set just for the duration of the call below, so that the subclass can name the event through
    // currentEvent when sending fails.
    t_event = store->value_exists(IPC::Event_Type) ? store->value_get(IPC::Event_Type) : std::string("(no type)");
    const bool sent = send(buffer);
    t_event.clear();
    return sent;
}

std::shared_ptr<DataStore> IPC_Sender::reducedEvent(const std::shared_ptr<DataStore>& store, int64_t fullLength)
{
    auto reduced = DataStore::instance();
    for (const std::string& key : store->value_keys())
        reduced->value_put(key, store->value_get(key));
    // Only one level is kept: stores inside a child are dropped. A null child becomes an empty
    // store, so its key still reaches the receiver.
    for (const std::string& key : store->tree_keys()) {
        const auto child = store->tree_get(key);
        auto cut = DataStore::instance();
        if (child) {
            for (const std::string& childKey : child->value_keys())
                cut->value_put(childKey, child->value_get(childKey));
        }
        reduced->tree_put(key, cut);
    }
    reduced->value_put(IPC::EventTruncated, std::to_string(fullLength));
    return reduced;
}

template <class Write>
void IPC_Sender::event(const Write& write)
{
    Lock lock(m_lock, std::defer_lock);
    // The lock is held across both write and send; released in between, another thread could
    // change the event store before it is serialised.
    if (take(lock)) {
        write(*m_eventStore);
        send(m_eventStore);
        return;
    }
    // send tries the lock again, so a bounded caller can wait twice, about 4 seconds in all.
    auto store = DataStore::instance();
    write(*store);
    send(store);
}

void IPC_Sender::send_jobupdate(std::shared_ptr<DataStore> status)
{
    if (!status)
        return;
    event([&](DataStore& store) {
        store.value_put(IPC::Event_Type, IPC::Event_JobUpdate);
        store.tree_put(IPC::JobData, status);
    });
}

void IPC_Sender::send_jobfinished(std::shared_ptr<DataStore> options)
{
    if (!options)
        return;
    event([&](DataStore& store) {
        store.value_put(IPC::Event_Type, IPC::Event_JobFinished);
        store.tree_put(IPC::JobData, options);
    });
}

void IPC_Sender::send_mergeCreated(const std::string& mergeName, const std::string& projectPath)
{
    event([&](DataStore& store) {
        store.value_put(IPC::Event_Type, IPC::Event_MergeCreated);
        store.value_put(IPC::Merge_Name, mergeName);
        store.value_put(IPC::QuandorPath, projectPath);
    });
    Errors::printLine("IPC_Sender::send_mergeCreated");
}

void IPC_Sender::send_dxdyCreated(const std::string& mergeName)
{
    event([&](DataStore& store) {
        store.value_put(IPC::Event_Type, IPC::Event_DXDYCreated);
        store.value_put(IPC::Merge_Name, mergeName);
    });
    Errors::printLine("IPC_Sender::send_dxdyCreated");
}

void IPC_Sender::send_ping()
{
    event([&](DataStore& store) {
        store.value_put(IPC::Event_Type, IPC::Event_Ping);
        // The count goes out before it is raised, so the first ping carries 0.
        store.value_put(IPC::PingCount, std::to_string(static_cast<long long>(m_pingCount)));
        ++m_pingCount;
    });
}

void IPC_Sender::send_picksModified(const std::string& mergeName, std::shared_ptr<PickModData> changes)
{
    if (!changes || changes->size() == 0)
        return;
    event([&](DataStore& store) {
        store.value_put(IPC::Event_Type, IPC::Event_PicksModified);
        store.value_put(IPC::Merge_Name, mergeName);
        changes->m_name = mergeName;
        auto record = changes->buffer();
        // Cursor 0: the whole allocation goes out, the record followed by zero bytes.
        record->m_position = 0;
        store.buffer_put(IPC::PickModData, record);
    });
}

} // namespace Velmora
