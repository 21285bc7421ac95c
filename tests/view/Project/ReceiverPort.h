#pragma once

// The event receiver of the Project tests listens on a loopback port of the test's own, chosen
// before anything creates it; every test of this executable that may create the receiver calls
// this first, so that they all share the one port.

#include "Project/IPC_Controller.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <cstdint>
#include <cstdlib>
#include <string>

inline uint16_t receiverPort()
{
    static const uint16_t port = [] {
        QUdpSocket probe;
        probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
        const uint16_t p = probe.localPort();
        probe.close();
        const std::string setting = "127.0.0.1:" + std::to_string(p);
        ::setenv("QUANDOR_EVENT_DESTINATION", setting.c_str(), 1);
        Velmora::IPC_Controller::singleton();
        return p;
    }();
    return port;
}
