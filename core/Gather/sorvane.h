#pragma once

#include "Shared/Base/numpy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zmq {
class context_t;
class socket_t;
class message_t;
} // namespace zmq

namespace Velmora {

class Gather;

// Client of the outside neural first-break picking service: a broker that hands out free
// workers and the workers that run a named model on a gather. All transport is ZeroMQ
// request/reply over TCP; gathers and replies travel as in-memory NPZ archives. Every failure is
// an exception (Sorvane::error, zmq::error_t, or the codec's std::runtime_error); after a failed
// exchange the socket concerned is made anew, so the same object serves the next request.
namespace Sorvane {

class error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One prediction worker as the user selected it.
struct GPU {
    std::string name;
    std::string host;
    std::string address;
    std::string extra; // the service's description of the worker, only shown; never sent
};

struct Model {
    std::string name;
    bool moveOut = false;
};

// Time-outs and limits of the exchanges. The values are the service's; tests lower them.
struct Settings {
    int sendTimeoutMs = 100;
    int brokerReplyTimeoutMs = 300000;
    int freeWorkerTimeoutMs = 900000;
    int workerReplyTimeoutMs = 1200000;
    int afterSaveReplyTimeoutMs = 240000;
    // The model and worker queries run on the interface thread, so each reply frame waits far less
    // than the prediction exchanges do.
    int queryReplyTimeoutMs = 5000;
    int64_t maxMessageBytes = int64_t(1) << 30;
    // Every wait for a free worker goes through this function (milliseconds).
    std::function<void(int)> sleep;
};
Settings& settings();
// Restores the service's values and the real sleep.
void settings_reset();

// The service address for callers whose option is unset: the user's default "SorvaneAddress",
// empty when unset. No address is built in.
std::string defaultAddress();

// The broker connection: one context and one REQ socket, connected from construction on.
class Config {
public:
    explicit Config(const std::string& address);
    ~Config();
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // Asks the broker until it names a free worker or timeoutMs of waiting has passed. A worker
    // whose host is not one of the GPUs' hosts is refused, so survey data goes nowhere else.
    std::string getFreeWorkerBlocking(const Model& model, const std::vector<GPU>& gpus, int timeoutMs);

    // Sends one command and returns the reply, frame by frame, each frame split at newlines.
    std::vector<std::vector<std::string>> reqRep(std::string cmd);
    // The service's models ("models") and GPU workers ("gpus"); one short frame fails the query.
    std::vector<Model> getModels();
    std::vector<GPU> getGPUs();

private:
    void openSocket();
    std::string exchange(const Model& model, const std::vector<GPU>& gpus);

    std::string m_address;
    std::unique_ptr<zmq::context_t> m_context;
    std::unique_ptr<zmq::socket_t> m_socket;
};

// One prediction client: its own broker connection and a worker socket connected to one worker
// per request.
class Predict {
public:
    Predict(const std::string& brokerAddress, const std::string& modelName, const std::vector<GPU>& gpus, bool moveOut);
    ~Predict();
    Predict(const Predict&) = delete;
    Predict& operator=(const Predict&) = delete;

    // The archive sent to a worker (the gather's traces are normalised afterwards).
    std::vector<char> gatherToNpz(std::shared_ptr<Gather> gather, const std::string& pickHeader, bool withPicks);
    void sortOrderPrep_Shot(std::shared_ptr<Gather> gather);
    void sortOrderPrep_Station(std::shared_ptr<Gather> gather);
    // Sort keys, archive, a free worker, the four-frame request and the loaded reply.
    numpy::npz_t predict(std::shared_ptr<Gather> gather, const std::string& pickHeader, bool withPicks);
    // Asks a worker to save its model under a new name and waits without limit for its reply.
    std::string save(const std::string& newModelName);

private:
    void openWorkerSocket();
    void prepareSortKeys(std::shared_ptr<Gather> gather);

    std::unique_ptr<zmq::context_t> m_context;
    std::unique_ptr<zmq::socket_t> m_socket;
    std::unique_ptr<zmq::message_t> m_reply;
    std::vector<GPU> m_gpus;
    std::unique_ptr<Config> m_config;
    std::string m_modelName;
    bool m_moveOut = false;
    bool m_predictFlag = false;
};

} // namespace Sorvane
} // namespace Velmora
