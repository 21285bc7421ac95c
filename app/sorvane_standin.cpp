// sorvane_standin: a stand-in for the outside neural picking service on 127.0.0.1, so that the
// picking item, its batch run and the training window can be tried without the real service.
// It runs no neural network; see usage() for how it picks.
#include "SorvaneStandIn.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Turns the command line into options for one SorvaneStandIn, prints the addresses it serves on
// and stays in its run() until SIGINT or SIGTERM. Arguments are checked before the server is
// built, so a bad one ends the program with status 1 and no server started. A signal handler takes
// no user argument, so main shares the server with onSignal through this pointer, which is null
// while there is nothing to stop.
Velmora::SorvaneStandIn* g_standIn = nullptr;

void onSignal(int)
{
    if (g_standIn)
        g_standIn->stop();
}

const char* const kUsage =
    "usage: sorvane_standin [--broker-port N] [--worker-port M] [--model NAME]... [--moveout-model NAME]...\n"
    "                       [--gpu NAME]...\n"
    "\n"
    "A stand-in for the neural first-break picking service, on 127.0.0.1 only. It is not a neural\n"
    "network: it picks each trace's first arrival with the Akaike information criterion (AIC) onset\n"
    "method. The energy rise is the first sample whose absolute value reaches half the trace's largest;\n"
    "AIC(k) = k log var(x[0,k)) + (n-k-1) log var(x[k,n)) over the samples from the trace's start to\n"
    "n/20 samples past that rise is least at the onset. Saving a model only answers \"saved NAME\".\n"
    "\n"
    "  --broker-port N        the broker's port (default: any free port)\n"
    "  --worker-port M        the worker's port (default: any free port)\n"
    "  --model NAME           offer a model that takes whole traces (default: one, \"AIC_onset\")\n"
    "  --moveout-model NAME   offer a model that takes the item's moveout time window\n"
    "  --gpu NAME             offer a GPU worker of that name on 127.0.0.1 (default: one, \"standin_gpu0\")\n"
    "\n"
    "Prints \"broker 127.0.0.1:N\" and \"worker 127.0.0.1:M\" and serves until interrupted. Set the user\n"
    "default \"SorvaneAddress\" (or the item's \"m_leIP\") to the broker address, reload the item's models\n"
    "and choose the model and the GPU.\n";

// Accepts a whole decimal number from 1 to 65535 and leaves value untouched otherwise. "8080"
// passes; "80a" fails because end stops at the 'a', "" because end never moves, and "0" and
// "65536" by range. A number too large for long comes back clamped and fails the range check too.
bool port(const char* text, int& value)
{
    char* end = nullptr;
    const long p = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || p <= 0 || p > 65535)
        return false;
    value = int(p);
    return true;
}

// A name travels in newline-split frames: no line break, not empty.
bool goodName(const std::string& name)
{
    return !name.empty() && name.find_first_of("\r\n") == std::string::npos;
}

} // namespace

int main(int argc, char** argv)
{
    Velmora::SorvaneStandIn::Options options;
    options.method = Velmora::SorvaneStandIn::PickMethod::AkaikeOnset;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // Each option past this point takes a value, so a last argument without one gets the usage
        // text and status 1.
        if (i + 1 >= argc) {
            std::cerr << kUsage;
            return 1;
        }
        const char* value = argv[++i];
        if (arg == "--broker-port" || arg == "--worker-port") {
            if (!port(value, arg == "--broker-port" ? options.brokerPort : options.workerPort)) {
                std::cerr << "sorvane_standin: bad port " << value << "\n";
                return 1;
            }
        } else if (arg == "--model" || arg == "--moveout-model" || arg == "--gpu") {
            if (!goodName(value)) {
                std::cerr << "sorvane_standin: bad name for " << arg << "\n";
                return 1;
            }
            // A model travels as its name, a line break and a flag for the moveout window:
            // "--moveout-model A" becomes "A\nTrue", "--model A" becomes "A\nFalse".
            if (arg == "--gpu")
                options.gpuNames.push_back(value);
            else
                options.modelFrames.push_back(std::string(value) + (arg == "--model" ? "\nFalse" : "\nTrue"));
        } else {
            std::cerr << kUsage;
            return 1;
        }
    }
    // The default model is added only when neither kind was named, so a lone --moveout-model
    // replaces it.
    if (options.modelFrames.empty())
        options.modelFrames.push_back("AIC_onset\nFalse");
    if (options.gpuNames.empty())
        options.gpuNames.push_back("standin_gpu0");
    try {
        Velmora::SorvaneStandIn standIn(options);
        // Set before the handlers are installed, so that the first signal they catch already finds
        // the server.
        g_standIn = &standIn;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        // std::endl flushes, so a program reading through a pipe gets the addresses before run()
        // blocks.
        std::cout << "broker " << standIn.brokerAddress() << "\nworker " << standIn.workerAddress() << std::endl;
        standIn.run();
        // Cleared while standIn still exists; a signal arriving after its destruction then finds
        // null.
        g_standIn = nullptr;
    } catch (const std::exception& e) {
        std::cerr << "sorvane_standin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
