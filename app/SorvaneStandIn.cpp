/*
 * Answers broker and worker requests over two ZeroMQ ROUTER sockets, driven by one loop. The
 * constructor binds both and learns their addresses, so a client can be told them before run()
 * starts. run() polls and passes a readable socket to serveBroker() or serveWorker(), which strip
 * the envelope, record the frames under m_mutex and reply; the fault countdowns belong to that one
 * thread. A predict request goes through predictionReply(), which picks one position per row and
 * builds an npz archive, deflated on demand by the ZIP helpers.
 */
#include "SorvaneStandIn.h"

#include "Shared/Base/numpy.h"

#include <zlib.h>
#include <zmq.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace Velmora {

namespace {

// ZIP fields are little-endian whatever the host is; the caller guarantees that the bytes from
// `at` on exist.
void put16(std::vector<char>& b, size_t at, uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void put32(std::vector<char>& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + size_t(k)] = char((v >> (8 * k)) & 0xFF);
}

uint32_t get32(const std::vector<char>& b, size_t at)
{
    uint32_t v = 0;
    // Starts at the highest byte; the uint8_t cast keeps a byte of 0x80 or more from being
    // sign-extended over the others.
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | uint8_t(b[at + size_t(k)]);
    return v;
}

uint16_t get16(const std::vector<char>& b, size_t at)
{
    return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}

std::vector<char> rawDeflate(const char* data, size_t n)
{
    z_stream zs{};
    // Negative window bits give a bare deflate stream without zlib header and checksum, the form a
    // ZIP entry holds.
    deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound covers the worst case, so the single Z_FINISH call below can complete; the
    // buffer is then cut to the bytes written.
    std::vector<char> out(deflateBound(&zs, uLong(n)));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    zs.avail_in = uInt(n);
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// The stored archive rewritten with every entry deflated (method 8), as numpy.savez_compressed does.
std::vector<char> deflateArchive(const std::vector<char>& stored)
{
    std::vector<char> out, directory;
    size_t at = 0;
    uint16_t entries = 0;
    // Walks the local headers from the front and ends at the first other signature, which is where
    // the central directory begins.
    while (at + 30 <= stored.size() && get32(stored, at) == 0x04034b50) {
        const size_t nameLength = get16(stored, at + 26);
        const size_t size = get32(stored, at + 18);
        // The data is taken to follow the name directly, so the input must have entries without an
        // extra field.
        const size_t data = at + 30 + nameLength;
        const std::vector<char> packed = rawDeflate(stored.data() + data, size);
        numpy::ZipMember member;
        member.name.assign(stored.data() + at + 30, nameLength);
        // The checksum and the full size describe the unpacked bytes, so both carry over
        // unchanged.
        member.crc = get32(stored, at + 14);
        member.size = size;
        // Must be read before the entry is appended: the central record points at the start of the
        // local header.
        member.offset = out.size();
        std::vector<char> local = numpy::zip_local_header(member, false);
        std::vector<char> central = numpy::zip_central_record(member, false);
        // Both headers are built for a stored entry, then method and packed size are patched in;
        // the fields lie at 8 and 18 in the local header but at 10 and 20 in the central record.
        put16(local, 8, 8);
        put32(local, 18, uint32_t(packed.size()));
        put16(central, 10, 8);
        put32(central, 20, uint32_t(packed.size()));
        out.insert(out.end(), local.begin(), local.end());
        out.insert(out.end(), packed.begin(), packed.end());
        directory.insert(directory.end(), central.begin(), central.end());
        ++entries;
        // Steps through the source by the stored size, not the packed one.
        at = data + size;
    }
    const size_t directoryOffset = out.size();
    out.insert(out.end(), directory.begin(), directory.end());
    const std::vector<char> end = numpy::zip_end_records(entries, directory.size(), directoryOffset, false);
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

// Takes one whole multipart message. Leaving a frame behind would make the next call mistake it
// for an identity.
std::vector<std::string> receiveAll(zmq::socket_t& socket)
{
    std::vector<std::string> frames;
    for (;;) {
        zmq::message_t frame;
        if (!socket.recv(frame, zmq::recv_flags::none))
            break;
        frames.push_back(frame.to_string());
        if (!frame.more())
            break;
    }
    return frames;
}

// A ROUTER reply: identity, empty delimiter, one frame.
void reply(zmq::socket_t& socket, const std::string& identity, const std::string& text)
{
    // ROUTER uses up the first frame to choose the peer; the empty one is the delimiter that a REQ
    // client expects.
    socket.send(zmq::buffer(identity), zmq::send_flags::sndmore);
    socket.send(zmq::message_t(), zmq::send_flags::sndmore);
    socket.send(zmq::buffer(text), zmq::send_flags::none);
}

// A ROUTER reply of several frames.
void replyFrames(zmq::socket_t& socket, const std::string& identity, std::vector<std::string> frames)
{
    // The envelope goes out with sndmore, so at least one frame has to follow to complete the
    // message.
    if (frames.empty())
        frames.emplace_back();
    socket.send(zmq::buffer(identity), zmq::send_flags::sndmore);
    socket.send(zmq::message_t(), zmq::send_flags::sndmore);
    for (size_t k = 0; k < frames.size(); ++k)
        socket.send(zmq::buffer(frames[k]), k + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
}

// The onset sample k that splits x[0, n) into two stretches of least AIC, each of 2 samples at
// least (a single sample has no variance and would always win); n >= 5.
size_t akaikeMinimum(const std::vector<double>& x)
{
    const size_t n = x.size();
    // Prefix sums give the sum and the squares of any stretch by one subtraction, which keeps the
    // search linear in n.
    std::vector<double> sum(n + 1, 0.0), squares(n + 1, 0.0);
    for (size_t i = 0; i < n; ++i) {
        sum[i + 1] = sum[i] + x[i];
        squares[i + 1] = squares[i] + x[i] * x[i];
    }
    // A flat stretch would give log 0; the floor keeps it finite.
    auto logVariance = [](double s, double q, double count) {
        const double mean = s / count;
        return std::log(std::max(q / count - mean * mean, 1e-30));
    };
    size_t best = 2;
    double bestValue = std::numeric_limits<double>::infinity();
    // For 0, 0, 0, 4, -4, 4 the criterion is about -131, -202 and 7 at k = 2, 3 and 4, so the
    // onset is 3. On a tie the smaller k stays.
    for (size_t k = 2; k + 2 <= n; ++k) {
        const double value = double(k) * logVariance(sum[k], squares[k], double(k)) +
                             double(n - k - 1) * logVariance(sum[n] - sum[k], squares[n] - squares[k], double(n - k));
        if (value < bestValue) {
            bestValue = value;
            best = k;
        }
    }
    return best;
}

std::string boundAddress(zmq::socket_t& socket)
{
    const std::string endpoint = socket.get(zmq::sockopt::last_endpoint);
    return endpoint.substr(std::strlen("tcp://"));
}

} // namespace

SorvaneStandIn::SorvaneStandIn(const Options& options)
    : m_options(options), m_context(std::make_unique<zmq::context_t>()), m_emptyLeft(options.emptyReplies),
      m_silentLeft(options.silentBrokerReplies), m_faultsLeft(options.faultyReplies)
{
    // ROUTER sockets, so that a request left unanswered does not lock the socket.
    m_broker = std::make_unique<zmq::socket_t>(*m_context, zmq::socket_type::router);
    m_worker = std::make_unique<zmq::socket_t>(*m_context, zmq::socket_type::router);
    // With no linger, replies that a vanished client never fetched are dropped, and closing the
    // context does not wait for them.
    for (auto* s : {m_broker.get(), m_worker.get()})
        s->set(zmq::sockopt::linger, 0);
    auto port = [](int p) { return p > 0 ? std::to_string(p) : std::string("*"); };
    m_broker->bind("tcp://127.0.0.1:" + port(options.brokerPort));
    m_worker->bind("tcp://127.0.0.1:" + port(options.workerPort));
    m_brokerAddress = boundAddress(*m_broker);
    m_workerAddress = boundAddress(*m_worker);
    // Has to come after the binds, since each frame contains the worker's address. It fills the
    // object's own copy of the options.
    if (m_options.gpuFrames.empty())
        for (const std::string& name : m_options.gpuNames)
            m_options.gpuFrames.push_back(name + "\n127.0.0.1\n" + m_workerAddress +
                                          "\nstand-in worker: Akaike onset picker, no neural network");
}

// The sockets go before their context (members in reverse order).
SorvaneStandIn::~SorvaneStandIn() = default;

void SorvaneStandIn::run()
{
    while (!m_stop) {
        zmq::pollitem_t items[] = {{m_broker->handle(), 0, ZMQ_POLLIN, 0}, {m_worker->handle(), 0, ZMQ_POLLIN, 0}};
        try {
            // The timeout bounds how long a stop() goes unnoticed while no request arrives, to
            // about 20 ms.
            zmq::poll(items, 2, std::chrono::milliseconds(20));
        } catch (const zmq::error_t& e) {
            if (e.num() == EINTR)
                continue; // a signal, perhaps the one that stops us
            throw;
        }
        if (items[0].revents & ZMQ_POLLIN)
            serveBroker();
        if (items[1].revents & ZMQ_POLLIN)
            serveWorker();
    }
}

void SorvaneStandIn::serveBroker()
{
    std::vector<std::string> frames = receiveAll(*m_broker);
    // Without identity and delimiter there is nobody to answer; such a message is not recorded
    // either.
    if (frames.size() < 2)
        return;
    const std::string identity = frames[0];
    frames.erase(frames.begin(), frames.begin() + 2);
    {
        // Recorded before any fault applies, so a test also sees the requests that stay
        // unanswered. The lock is for getters called from another thread.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_brokerRequests.push_back(frames);
    }
    if (m_silentLeft > 0) {
        --m_silentLeft;
        return;
    }
    // Catalogue requests are answered ahead of the empty-reply countdown and do not use it up,
    // though a silent broker ignores them too.
    if (frames.size() == 1 && (frames[0] == "models" || frames[0] == "gpus")) {
        replyFrames(*m_broker, identity, frames[0] == "models" ? m_options.modelFrames : m_options.gpuFrames);
        return;
    }
    // A negative count never reaches 0 and stays empty for good; with 2, two requests get an empty
    // reply and the third gets the address.
    if (m_emptyLeft != 0) {
        if (m_emptyLeft > 0)
            --m_emptyLeft;
        reply(*m_broker, identity, "");
        return;
    }
    reply(*m_broker, identity,
          m_options.workerAddressOverride.empty() ? m_workerAddress : m_options.workerAddressOverride);
}

void SorvaneStandIn::serveWorker()
{
    std::vector<std::string> frames = receiveAll(*m_worker);
    if (frames.size() < 2)
        return;
    const std::string identity = frames[0];
    frames.erase(frames.begin(), frames.begin() + 2);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_workerRequests.push_back(frames);
    }
    if (frames.size() == 2 && frames[0] == "save") {
        reply(*m_worker, identity, "saved " + frames[1]);
        return;
    }
    // Only the archive in the fourth frame is used; the second and third are recorded but not
    // examined.
    if (frames.size() != 4 || frames[0] != "predict") {
        reply(*m_worker, identity, "bad request");
        return;
    }
    WorkerMode mode = WorkerMode::Normal;
    // Counts predict requests alone: with faultyReplies = 1 the first one gets workerMode and the
    // next a normal answer, however many "save" requests come between.
    if (m_faultsLeft != 0) {
        if (m_faultsLeft > 0)
            --m_faultsLeft;
        mode = m_options.workerMode;
    }
    if (mode == WorkerMode::Silent)
        return;
    const std::vector<char> request(frames[3].begin(), frames[3].end());
    std::vector<char> answer;
    try {
        answer = predictionReply(request, mode, m_options);
    } catch (const std::exception& e) {
        // A request that cannot be decoded, or lacks an array, is answered with the error text in
        // place of an archive, so the serving loop goes on.
        answer.assign(e.what(), e.what() + std::strlen(e.what()));
    }
    m_worker->send(zmq::buffer(identity), zmq::send_flags::sndmore);
    m_worker->send(zmq::message_t(), zmq::send_flags::sndmore);
    m_worker->send(zmq::buffer(answer), zmq::send_flags::none);
}

// Returns a copy made under the lock, so the caller can read it while requests keep coming.
std::vector<std::vector<std::string>> SorvaneStandIn::brokerRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_brokerRequests;
}

std::vector<std::vector<std::string>> SorvaneStandIn::workerRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_workerRequests;
}

float SorvaneStandIn::akaikeOnset(const float* row, size_t samples)
{
    if (samples < 5)
        return 0;
    std::vector<double> x(row, row + samples);
    double largest = 0;
    for (double v : x)
        largest = std::max(largest, std::fabs(v));
    // A row of zeros has no onset, and an infinite sample would make the half-height threshold
    // meaningless.
    if (!(largest > 0) || !std::isfinite(largest))
        return 0;
    size_t rise = 0;
    // Ends inside the row at the latest at the largest sample itself, which is above half of its
    // own value.
    while (rise < samples && std::fabs(x[rise]) < 0.5 * largest)
        ++rise;
    // Cuts off what follows the rise, so that a later change in the row cannot win: with 200
    // samples and the rise at 100, 110 remain. The minimum of 5 is what akaikeMinimum needs.
    x.resize(std::min(samples, std::max<size_t>(rise + samples / 20, 5)));
    return float(akaikeMinimum(x));
}

std::vector<char> SorvaneStandIn::predictionReply(const std::vector<char>& request, WorkerMode mode,
                                                  const Options& options)
{
    // Decided before the request is read, so even a malformed one gets these bytes.
    if (mode == WorkerMode::Garbage)
        return {'n', 'o', 't', ' ', 'a', 'n', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'};
    const numpy::npz_t arrays = numpy::npz_load(request);
    const numpy::NpyArray& trace = arrays.at("trace");
    const numpy::NpyArray& counter = arrays.at("counter");
    // A "trace" that is not two-dimensional counts as no rows and yields an empty "predictions".
    const size_t rows = trace.shape.size() == 2 ? trace.shape[0] : 0;
    const size_t samples = trace.shape.size() == 2 ? trace.shape[1] : 0;
    std::vector<float> predictions(rows, 0.0f);
    for (size_t r = 0; r < rows; ++r) {
        // Rows lie one after another as 32-bit floats; the element type is taken for granted here.
        const float* row = trace.data<float>() + r * samples;
        if (options.method == PickMethod::AkaikeOnset) {
            predictions[r] = akaikeOnset(row, samples) + options.predictionShift;
            continue;
        }
        size_t best = 0;
        // The strict comparison keeps the first of equal peaks: 1, -5, 5 gives 1, or 1.5 with a
        // shift of 0.5.
        for (size_t s = 1; s < samples; ++s)
            if (std::fabs(row[s]) > std::fabs(row[best]))
                best = s;
        predictions[r] = float(best) + options.predictionShift;
    }
    std::vector<int64_t> counters(counter.data<int64_t>(), counter.data<int64_t>() + counter.num_vals);
    // Drops from both arrays, so the remaining counters still line up with their predictions.
    if (options.dropLastRow && !counters.empty() && !predictions.empty()) {
        counters.pop_back();
        predictions.pop_back();
    }
    std::vector<char> npz;
    switch (mode) {
    case WorkerMode::NoCounters:
        break;
    case WorkerMode::Int32Counters: {
        std::vector<int32_t> narrow(counters.begin(), counters.end());
        numpy::add_to_npz_raw(npz, "counters", "<i4", narrow.data(), 4, {narrow.size()});
        break;
    }
    case WorkerMode::ShortCounters: {
        std::vector<int16_t> narrow(counters.begin(), counters.end());
        numpy::add_to_npz_raw(npz, "counters", "<i2", narrow.data(), 2, {narrow.size()});
        break;
    }
    // Normal and Deflated come here, and so does Silent when a caller uses this function directly:
    // silence is made in serveWorker().
    default:
        numpy::add_to_npz(npz, "counters", counters.data(), {counters.size()});
    }
    numpy::add_to_npz(npz, "predictions", predictions.data(), {predictions.size()});
    if (options.paddingBytes > 0) {
        // Zero bytes add their full length to a stored archive but shrink to little in a deflated
        // one.
        std::vector<char> padding(options.paddingBytes, 0);
        numpy::add_to_npz_raw(npz, "padding", "|u1", padding.data(), 1, {padding.size()});
    }
    // Deflating comes last so that it covers every entry, the padding included.
    return mode == WorkerMode::Deflated ? deflateArchive(npz) : npz;
}

} // namespace Velmora
