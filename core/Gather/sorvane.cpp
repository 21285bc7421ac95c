/*
 * Sends a gather to a remote model service over ZeroMQ and brings the answer back as numpy arrays.
 * Config asks a broker for a free worker and for its model and GPU lists; Predict packs sort keys,
 * headers and samples into an npz archive, gets a worker address through its Config, then talks to
 * that worker directly. Both use REQ sockets, which must alternate send and receive, so a failed
 * exchange replaces the socket before the exception goes on. Time-outs, the message size limit and
 * the sleep function come from one shared settings object.
 */
#include "Gather/sorvane.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Project/QuandorAppData.h"

#include <zmq.hpp>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <sstream>

namespace Velmora {
namespace Sorvane {

namespace {

const char* const kSource = "Gather/sorvane";

// A sleep that a signal does not cut short.
void realSleep(int ms)
{
    // Split into seconds and nanoseconds because nanosleep rejects a nanosecond part of a full
    // second or more: 1500 ms becomes 1 s and 500000000 ns. After an interruption the loop sleeps
    // just the remainder that nanosleep left.
    timespec wait{ms / 1000, long(ms % 1000) * 1000000L};
    timespec left{};
    while (nanosleep(&wait, &left) != 0 && errno == EINTR)
        wait = left;
}

Settings makeDefaults()
{
    // The sleep is a replaceable setting, so the waiting loop for a free worker can run without
    // real delays.
    Settings s;
    s.sleep = realSleep;
    return s;
}

// A REQ socket with the options every exchange here relies on.
std::unique_ptr<zmq::socket_t> makeSocket(zmq::context_t& context, int receiveTimeoutMs)
{
    // Linger 0 drops unsent messages on close, so destroying the context does not hang on an
    // unreachable peer. The values are read once, here: a later change of the settings reaches
    // these options when the socket is made again.
    auto socket = std::make_unique<zmq::socket_t>(context, zmq::socket_type::req);
    socket->set(zmq::sockopt::linger, 0);
    socket->set(zmq::sockopt::sndtimeo, settings().sendTimeoutMs);
    socket->set(zmq::sockopt::rcvtimeo, receiveTimeoutMs);
    socket->set(zmq::sockopt::maxmsgsize, settings().maxMessageBytes);
    return socket;
}

// A frame that is not the last one: a send time-out is passed over, as the service expects.
void sendMore(zmq::socket_t& socket, const std::string& text)
{
    (void)socket.send(zmq::buffer(text), zmq::send_flags::sndmore);
}

// Lines as std::getline reads them until the end: a final newline gives a last empty line, an
// empty text one empty line.
std::vector<std::string> splitLines(const std::string& text)
{
    // The read comes before the test, so there is at least one line to index. "a\nb" gives 2 lines
    // and "a\nb\n" gives 3, the last one empty.
    std::vector<std::string> lines;
    std::istringstream stream(text);
    do {
        std::string line;
        std::getline(stream, line);
        lines.push_back(line);
    } while (stream.good());
    return lines;
}

std::string hostPart(const std::string& address)
{
    // Cuts at the last colon, so "node7:5555" gives "node7"; text without a colon comes back
    // whole.
    const size_t colon = address.rfind(':');
    return colon == std::string::npos ? address : address.substr(0, colon);
}

} // namespace

Settings& settings()
{
    // Built on first use and shared by the whole process. Callers get a reference, so what they
    // write is seen by every later reader.
    static Settings s = makeDefaults();
    return s;
}

void settings_reset()
{
    // Assigns into the existing object, so references already handed out stay valid and see the
    // defaults.
    settings() = makeDefaults();
}

std::string defaultAddress()
{
    // An empty result means that there is no defaults store or that it has no such entry.
    const std::shared_ptr<DataStore> defaults = QuandorAppData::singleton().defaults_get();
    if (!defaults || !defaults->value_exists("SorvaneAddress"))
        return std::string();
    return defaults->value_get("SorvaneAddress", "");
}

// ---- broker ---------------------------------------------------------------------------------------

Config::Config(const std::string& address) : m_address(address)
{
    m_context = std::make_unique<zmq::context_t>();
    openSocket();
}

// The socket goes before its context (members in reverse order); cppzmq retries the context's
// destroy while it is interrupted.
Config::~Config() = default;

void Config::openSocket()
{
    // The old socket is closed first, which discards its half-finished exchange. Connecting does
    // not wait for the peer, so an unreachable broker shows up later as a time-out in an exchange,
    // not here.
    m_socket.reset();
    m_socket = makeSocket(*m_context, settings().brokerReplyTimeoutMs);
    m_socket->connect("tcp://" + m_address);
}

std::string Config::exchange(const Model& model, const std::vector<GPU>& gpus)
{
    // The request is two frames: "free", then the model name and one "host,address" line per GPU.
    // Model "m" with one GPU of host "a" and address "a:1" gives "m\na,a:1\n".
    sendMore(*m_socket, "free");
    std::string request = model.name + "\n";
    for (const GPU& gpu : gpus)
        request += gpu.host + "," + gpu.address + "\n";
    if (!m_socket->send(zmq::buffer(request), zmq::send_flags::none))
        throw error("Sorvane::Config::getFreeWorker send timeout");
    // recv gives an empty result on a time-out, which is turned into an exception. An empty
    // message is a valid reply and means that no worker is free yet.
    zmq::message_t reply;
    if (!m_socket->recv(reply, zmq::recv_flags::none))
        throw error("Sorvane::Config::getFreeWorker recv timeout");
    return reply.to_string();
}

std::string Config::getFreeWorkerBlocking(const Model& model, const std::vector<GPU>& gpus, int timeoutMs)
{
    // Waits grow by 1.8, cut to whole milliseconds: 100, 180, 324, 583, 1049, 1888 and so on up to
    // 11008, then 19814, where they stay because that is above 11999.
    int wait = 100;
    int64_t waited = 0;
    for (;;) {
        std::string worker;
        try {
            worker = exchange(model, gpus);
        } catch (...) {
            // A REQ socket stuck between send and receive cannot be used again.
            openSocket();
            throw;
        }
        // The reply must name a host from the requested list, matched against the GPU's host or
        // the host part of its address. Ports are ignored, so "n1:7001" is accepted for a GPU at
        // "n1:9000".
        if (!worker.empty()) {
            const std::string host = hostPart(worker);
            for (const GPU& gpu : gpus)
                if (host == gpu.host || host == hostPart(gpu.address))
                    return worker;
            throw error("Sorvane::Config::getFreeWorker unexpected worker address " + worker);
        }
        // With the growth above, the first message comes before the sixth sleep, at 1888 ms; short
        // waits stay silent.
        if (wait > 1600)
            Errors::printLine("waiting " + std::to_string(wait) + "ms for free worker");
        settings().sleep(wait);
        waited += wait;
        if (wait <= 11999)
            wait = int(wait * 1.8);
        // Tested after the sleep, so the broker is asked at least once and the limit can be
        // overrun. With a limit of 1000, sleeps of 100, 180, 324 and 583 add up to 1187 and the
        // fourth round throws. Time spent in the exchanges is not counted.
        if (waited > timeoutMs)
            throw error("Sorvane::Config::getFreeWorkerBlocking timeout");
    }
}

std::vector<std::vector<std::string>> Config::reqRep(std::string cmd)
{
    std::vector<std::vector<std::string>> frames;
    try {
        // Queries have their own reply time-out on the socket they share with the worker requests.
        m_socket->set(zmq::sockopt::rcvtimeo, settings().queryReplyTimeoutMs);
        if (!m_socket->send(zmq::buffer(cmd), zmq::send_flags::none))
            throw error("Sorvane::Config::reqRep timeout send cmd: " + cmd);
        // A reply may have several frames, and each becomes one list of lines. It is read to its
        // last frame because the socket cannot send again before that.
        for (;;) {
            zmq::message_t frame;
            if (!m_socket->recv(frame, zmq::recv_flags::none))
                throw error("Sorvane::Config::reqRep timeout recv cmd: " + cmd);
            frames.push_back(splitLines(frame.to_string()));
            if (!frame.more())
                break;
        }
        // Put back for the next exchange(), which relies on the time-out set at opening. The
        // failure path needs no such step, since openSocket() sets it afresh.
        m_socket->set(zmq::sockopt::rcvtimeo, settings().brokerReplyTimeoutMs);
    } catch (...) {
        // A REQ socket stuck between send and receive cannot be used again.
        openSocket();
        throw;
    }
    return frames;
}

std::vector<Model> Config::getModels()
{
    // One frame describes one model: its name, then a flag that counts as true just for the exact
    // text "True". An empty frame splits into a single line and is refused.
    std::vector<Model> models;
    for (const std::vector<std::string>& strs : reqRep("models")) {
        if (strs.size() < 2)
            throw error("Sorvane::Config::getModels strs.size()<2");
        models.push_back(Model{strs[0], strs[1] == "True"});
    }
    return models;
}

std::vector<GPU> Config::getGPUs()
{
    // One frame describes one GPU, its first four lines filling the fields in declaration order;
    // further lines are ignored.
    std::vector<GPU> gpus;
    for (const std::vector<std::string>& strs : reqRep("gpus")) {
        if (strs.size() < 4)
            throw error("Sorvane::Config::getGPUs strs.size()<3");
        gpus.push_back(GPU{strs[0], strs[1], strs[2], strs[3]});
    }
    return gpus;
}

// ---- worker ---------------------------------------------------------------------------------------

Predict::Predict(const std::string& brokerAddress, const std::string& modelName, const std::vector<GPU>& gpus,
                 bool moveOut)
    : m_context(std::make_unique<zmq::context_t>()), m_reply(std::make_unique<zmq::message_t>()), m_gpus(gpus),
      m_config(std::make_unique<Config>(brokerAddress)), m_modelName(modelName), m_moveOut(moveOut)
{
    // exchange() would send a request without GPU lines, and no reply could then pass the host
    // check, so an empty list is refused at once.
    if (m_gpus.empty())
        throw error("Sorvane::Predict not passed any gpus");
    openWorkerSocket();
}

Predict::~Predict() = default;

void Predict::openWorkerSocket()
{
    // The new socket has no endpoint: predict() and save() connect it to the worker they were
    // given and disconnect it afterwards.
    m_socket.reset();
    m_socket = makeSocket(*m_context, settings().workerReplyTimeoutMs);
}

void Predict::sortOrderPrep_Shot(std::shared_ptr<Gather> gather)
{
    // Shot columns become the Primary key and Station columns the Secondary one;
    // sortOrderPrep_Station does the reverse.
    for (const char* column : {"LineNumber", "PointNumber", "PointIndex"}) {
        Tools_Gather::copyHeader_Int64(gather, "Shot", column, "Primary", column);
        Tools_Gather::copyHeader_Int64(gather, "Station", column, "Secondary", column);
    }
}

void Predict::sortOrderPrep_Station(std::shared_ptr<Gather> gather)
{
    for (const char* column : {"LineNumber", "PointNumber", "PointIndex"}) {
        Tools_Gather::copyHeader_Int64(gather, "Shot", column, "Secondary", column);
        Tools_Gather::copyHeader_Int64(gather, "Station", column, "Primary", column);
    }
}

void Predict::prepareSortKeys(std::shared_ptr<Gather> gather)
{
    // Shot is tested first, so it becomes Primary when both checks would pass. Whichever branch
    // runs, it addresses the same six columns that gatherToNpz looks up.
    if (Tools_Gather::confirSameLPI(gather, "Shot", false)) {
        sortOrderPrep_Shot(gather);
    } else if (Tools_Gather::confirSameLPI(gather, "Station", false)) {
        sortOrderPrep_Station(gather);
    } else {
        gather->setHeaderInt64("Primary", "LineNumber", 1000, 0);
        gather->setHeaderInt64("Primary", "PointNumber", 1000, 0);
        gather->setHeaderInt64("Primary", "PointIndex", 1000, 0);
        gather->setHeaderInt64("Secondary", "LineNumber", 1000, 0);
        gather->setHeaderInt64("Secondary", "PointIndex", 1000, 0);
        gather->setHeaderInt64("Secondary", "PointNumber", 1000, 1);
    }
}

std::vector<char> Predict::gatherToNpz(std::shared_ptr<Gather> gather, const std::string& pickHeader, bool withPicks)
{
    const std::shared_ptr<GatherDictionary>& dict = gather->m_dictionary;
    if (!dict->exists("Primary", "LineNumber"))
        Errors::handle("sort order not prepped", __LINE__, kSource);

    // A negative slot means that the column is missing. Offset, counter and the six keys are
    // required and throw; a missing pick column just leaves the picks out of the archive.
    const int32_t offsetSlot = dict->index_if_exists("Trace", "Offset");
    const int32_t counterSlot = dict->index_if_exists("Trace", "Counter_Sorvane");
    const int32_t pickSlot = dict->index_if_exists("Trace", pickHeader);
    const bool picks = withPicks && pickSlot >= 0;
    // The order of these entries fixes the meaning of keySlots and keyValues and must match
    // keyNames below.
    const struct {
        const char* table;
        const char* column;
        const char* missing;
    } keys[6] = {
        {"Primary", "LineNumber", "Sorvane::gatherToNPZ no shot line hdr"},
        {"Primary", "PointNumber", "Sorvane::gatherToNPZ no shot point hdr"},
        {"Primary", "PointIndex", "Sorvane::gatherToNPZ no shot index hdr"},
        {"Secondary", "LineNumber", "Sorvane::gatherToNPZ no reciever line hdr"},
        {"Secondary", "PointNumber", "Sorvane::gatherToNPZ no reciever point hdr"},
        {"Secondary", "PointIndex", "Sorvane::gatherToNPZ no reciever index hdr"},
    };
    if (offsetSlot < 0)
        throw error("Sorvane::gatherToNPZ no offset hdr");
    if (counterSlot < 0)
        throw error("Sorvane::gatherToNPZ no counter hdr");
    int32_t keySlots[6];
    for (int k = 0; k < 6; ++k) {
        keySlots[k] = dict->index_if_exists(keys[k].table, keys[k].column);
        if (keySlots[k] < 0)
            throw error(keys[k].missing);
    }

    const int traces = gather->traceCount();
    // The first trace sets the row length for the whole matrix; an empty gather has length 0 and
    // no trace is fetched.
    const size_t samples = traces > 0 ? size_t(gather->getTrace(0, false)->array_polarity()->m_length) : 0;
    std::vector<float> matrix(size_t(traces) * samples, 0.0f);
    const size_t n = size_t(std::max(traces, 0));
    std::vector<float> offsets(n, 0.0f), pickValues(n, 0.0f);
    std::vector<int64_t> counters(n, 0);
    std::vector<std::vector<int64_t>> keyValues(6, std::vector<int64_t>(size_t(traces)));
    for (int i = 0; i < traces; ++i) {
        const std::shared_ptr<Trace> trace = gather->getTrace(i, false);
        offsets[size_t(i)] = float(trace->getHeader_Double(offsetSlot));
        counters[size_t(i)] = trace->getHeader_Int64(counterSlot);
        for (int k = 0; k < 6; ++k)
            keyValues[size_t(k)][size_t(i)] = trace->getHeader_Int64(keySlots[k]);
        if (picks)
            pickValues[size_t(i)] = float(trace->getHeader_Double(pickSlot) * 0.25);
        // Normalizing works on the trace's own sample array, not on a copy, and comes before
        // array_polarity() so that the exported values include it.
        trace->m_samples->zeromean_normalize();
        const std::shared_ptr<Array_Float_1D> values = trace->array_polarity();
        // Longer traces are cut and shorter ones keep the zeros the matrix was filled with. With
        // rows of 500, a second trace of 400 samples fills 500 to 899 and leaves 900 to 999 at
        // zero.
        const size_t count = std::min<size_t>(samples, size_t(values->m_length));
        std::copy(values->m_data, values->m_data + count, matrix.begin() + std::ptrdiff_t(size_t(i) * samples));
    }

    std::vector<char> npz;
    const std::vector<size_t> column = {size_t(traces)};
    numpy::add_to_npz(npz, "trace", matrix.data(), {size_t(traces), samples});
    numpy::add_to_npz(npz, "offset", offsets.data(), column);
    numpy::add_to_npz(npz, "counter", counters.data(), column);
    // Readers of the archive find arrays by name, so the spelling of these strings is part of the
    // exchange format.
    const char* keyNames[6] = {"shotLine", "shotPoint", "shotIndex", "recieverLine", "recieverPoint", "recieverIndex"};
    for (int k = 0; k < 6; ++k)
        numpy::add_to_npz(npz, keyNames[k], keyValues[size_t(k)].data(), column);
    if (picks)
        numpy::add_to_npz(npz, "pick", pickValues.data(), column);
    return npz;
}

numpy::npz_t Predict::predict(std::shared_ptr<Gather> gather, const std::string& pickHeader, bool withPicks)
{
    // The keys must be in the headers before packing. Packing comes before the broker is asked, so
    // a gather with missing headers throws without requesting a worker.
    prepareSortKeys(gather);
    const std::vector<char> npz = gatherToNpz(gather, pickHeader, withPicks);
    const std::string worker =
        m_config->getFreeWorkerBlocking(Model{m_modelName, m_moveOut}, m_gpus, settings().freeWorkerTimeoutMs);
    const std::string endpoint = "tcp://" + worker;
    try {
        // Connected for this one exchange. A REQ socket shares its requests out among its
        // endpoints, so one left over from an earlier call could receive this request.
        m_socket->connect(endpoint);
        sendMore(*m_socket, "predict");
        sendMore(*m_socket, m_modelName);
        sendMore(*m_socket, m_predictFlag ? "True" : "False");
        if (!m_socket->send(zmq::buffer(npz), zmq::send_flags::none))
            throw error("Sorvane::Predict send npz timeout to " + worker);
        if (!m_socket->recv(*m_reply, zmq::recv_flags::none))
            throw error("Sorvane::Predict recv npz timeout from " + worker + " is that port open? Check Sorvane logs.");
        m_socket->disconnect(endpoint);
    } catch (...) {
        // After a failure the socket may still be connected and waiting for a reply; replacing it
        // clears both.
        openWorkerSocket();
        throw;
    }
    const char* bytes = static_cast<const char*>(m_reply->data());
    return numpy::npz_load(std::vector<char>(bytes, bytes + m_reply->size()));
}

std::string Predict::save(const std::string& newModelName)
{
    const std::string worker =
        m_config->getFreeWorkerBlocking(Model{m_modelName, m_moveOut}, m_gpus, settings().freeWorkerTimeoutMs);
    const std::string endpoint = "tcp://" + worker;
    try {
        m_socket->connect(endpoint);
        sendMore(*m_socket, "save");
        if (!m_socket->send(zmq::buffer(newModelName), zmq::send_flags::none))
            throw error("Sorvane::Predict save model timeout to " + worker + " -- Sorvane running?");
        // -1 waits without limit for the worker to finish saving; the send before it is still
        // bounded by the send time-out.
        m_socket->set(zmq::sockopt::rcvtimeo, -1);
        if (!m_socket->recv(*m_reply, zmq::recv_flags::none))
            throw error("Sorvane::Predict save model no reply from " + worker);
        // This time-out stays on the socket for later calls, predict() included, until
        // openWorkerSocket() makes a new one.
        m_socket->set(zmq::sockopt::rcvtimeo, settings().afterSaveReplyTimeoutMs);
        m_socket->disconnect(endpoint);
    } catch (...) {
        openWorkerSocket();
        throw;
    }
    return m_reply->to_string();
}

} // namespace Sorvane
} // namespace Velmora
