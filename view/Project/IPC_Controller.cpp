#include "Project/IPC_Controller.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/UDP_Tools.h"
#include "Shared/Utf8.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <cstring>
#include <iostream>
#include <unistd.h>
#include <utility>

namespace Velmora {

IPC_Controller& IPC_Controller::singleton()
{
    static IPC_Controller controller;
    return controller;
}

IPC_Controller::IPC_Controller()
    : QObject(nullptr)
    , m_pid(static_cast<int32_t>(::getpid()))
    , m_socket(new QUdpSocket(this))
    , m_buffer(Buffer::instance(20000))
{
    // Address sharing: several processes, and this process's own sender, use the same port.
    m_socket->bind(QHostAddress::AnyIPv4, UDP_Tools::eventDestination().port,
        QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    connect(m_socket, &QUdpSocket::readyRead, this, &IPC_Controller::processPendingDatagrams);
}

IPC_Controller::~IPC_Controller() = default;

uint16_t IPC_Controller::boundPort() const
{
    return m_socket->state() == QAbstractSocket::BoundState ? m_socket->localPort() : 0;
}

namespace {

std::optional<QList<QHostAddress>>& replacedAddresses()
{
    static std::optional<QList<QHostAddress>> addresses;
    return addresses;
}

} // namespace

void IPC_Controller::localAddresses_set(std::optional<QList<QHostAddress>> addresses)
{
    replacedAddresses() = std::move(addresses);
}

bool IPC_Controller::sender_accepted(const QHostAddress& sender)
{
    bool ok = false;
    const quint32 v4 = sender.toIPv4Address(&ok);
    const std::optional<QList<QHostAddress>>& replaced = replacedAddresses();
    // 127.0.0.0/8, the usual sender, without building an address for it (a null address has no
    // IPv4 form).
    if (!replaced && ok && (v4 >> 24) == 127)
        return true;
    if (sender.isNull())
        return false;
    const QHostAddress plain = ok ? QHostAddress(v4) : sender;
    if (!replaced && plain.isLoopback())
        return true;
    for (const QHostAddress& own : replaced ? *replaced : QNetworkInterface::allAddresses()) {
        if (own.isEqual(plain, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

namespace {

// Narrows a receive buffer to the datagram at its start for the check and the decoding, so that
// both stop at the datagram's own end and not at the older bytes behind it, without copying the
// datagram out; the buffer is given back as it was. Nothing reads past the narrowed end once
// the check has passed; were the array ever grown meanwhile, it keeps its new length.
class DatagramWindow {
public:
    DatagramWindow(Buffer& buffer, uint64_t size)
        : m_buffer(buffer)
        , m_array(buffer.m_array)
        , m_length(buffer.m_arrayLength)
        , m_size(size)
        , m_position(buffer.m_position)
        , m_swap(buffer.m_swap)
    {
        buffer.m_arrayLength = size;
        buffer.m_position = 0;
        buffer.m_swap = false; // datagrams are read as this machine writes them
    }
    ~DatagramWindow()
    {
        if (m_buffer.m_array == m_array && m_buffer.m_arrayLength == m_size)
            m_buffer.m_arrayLength = m_length;
        m_buffer.m_position = m_position;
        m_buffer.m_swap = m_swap;
    }
    DatagramWindow(const DatagramWindow&) = delete;
    DatagramWindow& operator=(const DatagramWindow&) = delete;

private:
    Buffer& m_buffer;
    unsigned char* const m_array;
    const uint64_t m_length;
    const uint64_t m_size;
    const uint64_t m_position;
    const bool m_swap;
};

} // namespace

IPC_Controller::Datagram IPC_Controller::datagram_decode(Buffer& bytes, uint64_t size,
                                                         std::shared_ptr<DataStore>& store)
{
    store.reset();
    if (size < 8 || size > bytes.length())
        return Datagram::NotAStore;
    int32_t head[2] = {0, 0};
    std::memcpy(head, bytes.m_array, sizeof head);
    if (head[0] != DataStore::Magic)
        return Datagram::NotAStore;
    DatagramWindow window(bytes, size);
    // The store reader and the check take a shared buffer; this one stays owned by the caller.
    const std::shared_ptr<Buffer> view(std::shared_ptr<Buffer>(), &bytes);
    if (head[1] != DataStore::Version) {
        // Another version is taken as such only when its layout is otherwise whole: the check
        // runs with this version in its place, and the datagram's own bytes go back after.
        const int32_t version = DataStore::Version;
        std::memcpy(bytes.m_array + 4, &version, sizeof version);
        const bool whole = DataStore::record_isStore(view);
        std::memcpy(bytes.m_array + 4, &head[1], sizeof head[1]);
        return whole ? Datagram::OtherVersion : Datagram::Damaged;
    }
    if (!DataStore::record_isStore(view))
        return Datagram::Damaged;
    store = DataStore::instance(view, true);
    return Datagram::Store;
}

const char* IPC_Controller::datagram_reason(Datagram kind)
{
    switch (kind) {
    case Datagram::Store:
        return "a store";
    case Datagram::OtherVersion:
        return "a store of another version";
    case Datagram::NotAStore:
        return "not a store";
    case Datagram::Damaged:
        return "damaged store";
    }
    return "";
}

void IPC_Controller::processPendingDatagrams()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    while (m_socket->hasPendingDatagrams()) {
        const qint64 size = m_socket->pendingDatagramSize();
        if (size < 0)
            break;
        if (static_cast<uint64_t>(size) >= m_buffer->length())
            m_buffer = Buffer::instance(static_cast<uint64_t>(size) + 1000);
        QHostAddress sender;
        const qint64 read = m_socket->readDatagram(reinterpret_cast<char*>(m_buffer->m_array),
            static_cast<qint64>(m_buffer->length()), &sender);
        if (read >= 0)
            handleReceived(static_cast<uint64_t>(read), sender);
    }
}

void IPC_Controller::handleDatagram(const QByteArray& bytes, const QHostAddress& sender)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const uint64_t size = static_cast<uint64_t>(bytes.size());
    if (size >= m_buffer->length())
        m_buffer = Buffer::instance(size + 1000);
    m_buffer->copyFromBuffer(bytes.constData(), 0, size);
    handleReceived(size, sender);
}

void IPC_Controller::handleReceived(uint64_t size, const QHostAddress& sender)
{
    if (!sender_accepted(sender)) {
        std::cout << "IPC_Controller: datagram from " << Utf8::toStd(sender.toString())
                  << " dropped (not this machine)" << std::endl;
        return;
    }
    m_buffer->m_position = 0;
    std::shared_ptr<DataStore> store;
    const Datagram kind = datagram_decode(*m_buffer, size, store);
    if (kind == Datagram::OtherVersion) {
        // As the store reader gives it: an empty store, an event of no type.
        handleDataStore(DataStore::instance());
        return;
    }
    if (kind != Datagram::Store) {
        std::cout << "IPC_Controller: datagram of " << size << " bytes from " << Utf8::toStd(sender.toString())
                  << " dropped (" << datagram_reason(kind) << ")" << std::endl;
        return;
    }
    handleDataStore(std::move(store));
}

void IPC_Controller::handleDataStore(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    const std::string type = store->value_get(IPC::Event_Type, "");
    m_lastPID = store->value_getInt32(IPC::PID, -9999);
    m_samePID = m_lastPID == m_pid;

    if (type == IPC::Event_Ping) {
        emit ipc_ping(store->value_getInt64(IPC::PingCount, 0));
    } else if (type == IPC::Event_MergeCreated) {
        std::cout << "IPC_Controller::handleDataStore() Event_MergeCreated" << std::endl;
        const std::string merge = store->value_get(IPC::Merge_Name, "Error");
        const std::string path = store->value_get(IPC::QuandorPath, "Error");
        emit ipc_mergeCreated(merge, path);
    } else if (type == IPC::Event_DatasetsCreated) {
        std::cout << "IPC_Controller::handleDataStore() Event_DatasetsCreated" << std::endl;
        emit ipc_datasetsCreated();
    } else if (type == IPC::Event_DXDYCreated) {
        const std::string merge = store->value_get(IPC::Merge_Name, "Error");
        if (merge != "Error")
            emit ipc_dxdy_created(merge);
    } else if (type == IPC::Event_DatabaseMod) {
        emit ipc_databaseMod(store->tree_get(IPC::ModData));
    } else if (type == IPC::Event_JobFinished) {
        emit ipc_jobfinished(store->tree_get(IPC::JobData));
    } else if (type == IPC::Event_JobUpdate) {
        emit ipc_jobupdate(store->tree_get(IPC::JobData));
    } else {
        emit ipc_message();
    }
}

void IPC_Controller::handleTimer() { }

} // namespace Velmora
