// sorvane_standin: a stand-in for the outside neural picking service on 127.0.0.1, so that the
// picking item can be tried without the real service.
//
//   sorvane_standin [--broker-port N] [--worker-port M]
//
// Prints "broker 127.0.0.1:N" and "worker 127.0.0.1:M" and serves until interrupted. Set the
// user default "SorvaneAddress" (or the item's "m_leIP") to the broker address and give the item
// one GPU whose host is 127.0.0.1.
#include "SorvaneStandIn.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

Velmora::SorvaneStandIn* g_standIn = nullptr;

void onSignal(int)
{
    if (g_standIn)
        g_standIn->stop();
}

} // namespace

int main(int argc, char** argv)
{
    Velmora::SorvaneStandIn::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--broker-port" || arg == "--worker-port") && i + 1 < argc) {
            const int port = std::atoi(argv[++i]);
            if (port <= 0 || port > 65535) {
                std::cerr << "sorvane_standin: bad port " << argv[i] << "\n";
                return 1;
            }
            (arg == "--broker-port" ? options.brokerPort : options.workerPort) = port;
        } else {
            std::cerr << "usage: sorvane_standin [--broker-port N] [--worker-port M]\n";
            return 1;
        }
    }
    try {
        Velmora::SorvaneStandIn standIn(options);
        g_standIn = &standIn;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        std::cout << "broker " << standIn.brokerAddress() << "\nworker " << standIn.workerAddress() << std::endl;
        standIn.run();
        g_standIn = nullptr;
    } catch (const std::exception& e) {
        std::cerr << "sorvane_standin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
