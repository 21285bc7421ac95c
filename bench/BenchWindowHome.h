#pragma once

// The setting of the benchmarks that run windows: HOME and the data folder inside the benchmark's
// folder, and the event receiver bound to a free loopback port of this run, set once before
// anything reads them. Returns the port.

#include "Project/IPC_Controller.h"

#include "BenchFiles.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace QuandorBench {

inline uint16_t windowHome()
{
    static const uint16_t port = [] {
        const std::string home = folder().file("home");
        std::filesystem::create_directories(home + "/data");
        setenv("HOME", home.c_str(), 1);
        setenv("QUANDOR_HOME", (home + "/data").c_str(), 1);
        QUdpSocket probe;
        probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
        const uint16_t p = probe.localPort();
        probe.close();
        const std::string destination = "127.0.0.1:" + std::to_string(p);
        setenv("QUANDOR_EVENT_DESTINATION", destination.c_str(), 1);
        Velmora::IPC_Controller::singleton();
        return p;
    }();
    return port;
}

} // namespace QuandorBench
