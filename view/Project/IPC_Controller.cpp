#include "Project/IPC_Controller.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/UDP_Tools.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <cstring>
#include <iostream>
#include <unistd.h>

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
    if (sender.isNull())
        return false;
    bool ok = false;
    const quint32 v4 = sender.toIPv4Address(&ok);
    const QHostAddress plain = ok ? QHostAddress(v4) : sender;
    const std::optional<QList<QHostAddress>>& replaced = replacedAddresses();
    if (!replaced && plain.isLoopback())
        return true;
    for (const QHostAddress& own : replaced ? *replaced : QNetworkInterface::allAddresses()) {
        if (own.isEqual(plain, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

IPC_Controller::Datagram IPC_Controller::datagram_decode(const Buffer& bytes, uint64_t size,
                                                         std::shared_ptr<DataStore>& store)
{
    store.reset();
    if (size < 8 || size > bytes.length())
        return Datagram::NotAStore;
    int32_t head[2] = {0, 0};
    std::memcpy(head, bytes.m_array, sizeof head);
    if (head[0] != DataStore::Magic)
        return Datagram::NotAStore;
    // The check walks the datagram's own bytes, not the zeros of a larger receive buffer.
    auto exact = std::make_shared<Buffer>(bytes.m_array, size);
    if (head[1] != DataStore::Version) {
        // Another version is taken as such only when its layout is otherwise whole.
        const int32_t version = DataStore::Version;
        std::memcpy(exact->m_array + 4, &version, sizeof version);
        return DataStore::record_isStore(exact) ? Datagram::OtherVersion : Datagram::Damaged;
    }
    if (!DataStore::record_isStore(exact))
        return Datagram::Damaged;
    store = DataStore::instance(exact, true);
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
        std::cout << "IPC_Controller: datagram from " << sender.toString().toStdString()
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
        std::cout << "IPC_Controller: datagram of " << size << " bytes from " << sender.toString().toStdString()
                  << " dropped (" << datagram_reason(kind) << ")" << std::endl;
        return;
    }
    handleDataStore(store);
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
