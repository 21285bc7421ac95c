#pragma once

// The setting of the benchmarks that run windows: HOME and the data folder inside the benchmark's
// folder, and the event receiver bound to a free loopback port of this run, set once before
// anything reads them. Returns the port.

#include "Project/IPC_Controller.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "BenchFiles.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// The project window's data roots: `roots` folders "<prefix>0", "<prefix>1", ... in the benchmark's
// folder, each of `merges` picks-only merges with their descriptions. Made on every call: a caller
// keeps the list.
inline std::vector<std::string> mergeRoots(const std::string& prefix, int roots, int merges)
{
    std::vector<std::string> list;
    auto store = Velmora::DataStore::instance();
    store->value_put(Velmora::WG::DatasetMethod, "DatasetMethod_PDS");
    store->value_putInt64(Velmora::WG::ShotCount, 120);
    store->value_putInt64(Velmora::WG::StationCount, 2400);
    store->value_putInt64(Velmora::WG::TraceCount, 288000);
    store->value_put(Velmora::WG::Time, "2026-12-01 10:00:00");
    for (int r = 0; r < roots; ++r) {
        const std::string root = folder().file(prefix + std::to_string(r));
        for (int m = 0; m < merges; ++m) {
            const std::string merge = root + "/Merges/M" + std::to_string(m);
            std::filesystem::create_directories(merge);
            Velmora::QuandorFileSystem::singleton().dataStore_save(merge + "/Description.file", store);
        }
        list.push_back(root);
    }
    return list;
}

} // namespace QuandorBench
