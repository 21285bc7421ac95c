#include "Project/IPC_Controller.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/UDP_Tools.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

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

bool IPC_Controller::sender_accepted(const QHostAddress& sender)
{
    if (sender.isNull())
        return false;
    if (sender.isLoopback())
        return true;
    bool ok = false;
    const quint32 v4 = sender.toIPv4Address(&ok);
    const QHostAddress plain = ok ? QHostAddress(v4) : sender;
    for (const QHostAddress& own : QNetworkInterface::allAddresses()) {
        if (own.isEqual(plain, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

void IPC_Controller::processPendingDatagrams()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        handleDatagram(datagram.data(), datagram.senderAddress());
    }
}

void IPC_Controller::handleDatagram(const QByteArray& bytes, const QHostAddress& sender)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!sender_accepted(sender)) {
        std::cout << "IPC_Controller: datagram from " << sender.toString().toStdString()
                  << " dropped (not this machine)" << std::endl;
        return;
    }
    const uint64_t size = static_cast<uint64_t>(bytes.size());
    if (size >= m_buffer->length())
        m_buffer = Buffer::instance(size + 1000);
    m_buffer->copyFromBuffer(bytes.constData(), 0, size);
    if (size < 8 || m_buffer->getInt32(0) != DataStore::Magic) {
        std::cout << "IPC_Controller: datagram of " << size << " bytes dropped (not a store)" << std::endl;
        return;
    }
    if (m_buffer->getInt32(4) != DataStore::Version) {
        // Another version: dispatched as an empty store, an event of no type.
        handleDataStore(DataStore::instance());
        return;
    }
    // The buffer is longer than the datagram; the check looks at the datagram's own bytes only.
    auto exact = std::make_shared<Buffer>(reinterpret_cast<const unsigned char*>(bytes.constData()), size);
    if (!DataStore::record_isStore(exact)) {
        std::cout << "IPC_Controller: datagram of " << size << " bytes dropped (damaged store)" << std::endl;
        return;
    }
    handleDataStore(DataStore::instance(exact, true));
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
