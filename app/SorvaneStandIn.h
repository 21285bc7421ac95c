#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zmq {
class context_t;
class socket_t;
} // namespace zmq

namespace Velmora {

// A stand-in for the outside neural picking service, for tests, benchmarks and trying the
// picking item without the real service: a broker and one worker on 127.0.0.1 only, speaking
// the service's frames. It runs no neural network: its prediction for each row of "trace" is
// either the row's first arrival by the Akaike information criterion (the shipped program) or
// the index of the row's largest absolute sample (tests that need exact positions). Fault modes
// make it misbehave the ways a real service can.
class SorvaneStandIn {
public:
    enum class PickMethod {
        LargestAmplitude, // the sample of the row's largest absolute value
        AkaikeOnset, // the onset by the Akaike information criterion, see akaikeOnset
    };

    enum class WorkerMode {
        Normal,
        Silent, // never answers
        Garbage, // answers bytes that are not an archive
        NoCounters, // leaves out "counters"
        Int32Counters, // "counters" as int32
        ShortCounters, // "counters" as int16
        Deflated, // a valid reply with deflated entries
    };

    struct Options {
        int brokerPort = 0; // 0: any free port
        int workerPort = 0;
        // Empty replies before the broker names the worker; -1: never free.
        int emptyReplies = 0;
        // Broker requests left unanswered before it answers again.
        int silentBrokerReplies = 0;
        // The address the broker names in place of the worker's own (empty: the worker's own).
        std::string workerAddressOverride;
        WorkerMode workerMode = WorkerMode::Normal;
        // Worker requests answered in workerMode before it answers normally (-1: all of them).
        int faultyReplies = -1;
        // Extra bytes appended to every normal reply (an entry "padding"), to test size limits.
        size_t paddingBytes = 0;
        // Added to every prediction (fractional positions).
        float predictionShift = 0;
        // Leaves the last trace out of every normal reply.
        bool dropLastRow = false;
        // The frames of the broker's replies to "models" and "gpus", sent as one multipart message
        // (no frames: one empty frame).
        std::vector<std::string> modelFrames;
        std::vector<std::string> gpuFrames;
        // GPU workers offered on this machine when gpuFrames is empty: each becomes the frame
        // "name\n127.0.0.1\n<worker address>\n<description>" (the address is known once bound).
        std::vector<std::string> gpuNames;
        PickMethod method = PickMethod::LargestAmplitude;
    };

    explicit SorvaneStandIn(const Options& options);
    ~SorvaneStandIn();
    SorvaneStandIn(const SorvaneStandIn&) = delete;
    SorvaneStandIn& operator=(const SorvaneStandIn&) = delete;

    // "127.0.0.1:port" of the broker and of the worker.
    std::string brokerAddress() const { return m_brokerAddress; }
    std::string workerAddress() const { return m_workerAddress; }

    // Serves until stop(); one thread runs it.
    void run();
    void stop() { m_stop = true; }

    // Frames of every request received so far.
    std::vector<std::vector<std::string>> brokerRequests() const;
    std::vector<std::vector<std::string>> workerRequests() const;

    // The first arrival of one row: the first sample whose absolute value reaches half the row's
    // largest marks the energy rise; the Akaike information criterion
    //   AIC(k) = k log var(x[0, k)) + (n - k - 1) log var(x[k, n))
    // over the samples from the row's start to n / 20 samples past that rise, both stretches of
    // 2 samples at least, is least at the onset k. A row without energy or of fewer than 5
    // samples gives 0.
    static float akaikeOnset(const float* row, size_t samples);

    // The reply to one predict archive, as the stand-in makes it (for benchmarks and tests).
    static std::vector<char> predictionReply(const std::vector<char>& request, WorkerMode mode, const Options& options);

private:
    void serveBroker();
    void serveWorker();

    Options m_options;
    std::unique_ptr<zmq::context_t> m_context;
    std::unique_ptr<zmq::socket_t> m_broker;
    std::unique_ptr<zmq::socket_t> m_worker;
    std::string m_brokerAddress;
    std::string m_workerAddress;
    std::atomic<bool> m_stop{false};
    int m_emptyLeft = 0;
    int m_silentLeft = 0;
    int m_faultsLeft = 0;
    mutable std::mutex m_mutex;
    std::vector<std::vector<std::string>> m_brokerRequests;
    std::vector<std::vector<std::string>> m_workerRequests;
};

} // namespace Velmora
