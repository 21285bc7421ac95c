#include "Shared/Base/DataStore.h"

#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore_Objects.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/Tools_Strings.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace Velmora {

namespace {

const char* const kFile = "Shared/datastore";

// Smallest encodings of one entry of each section, used to check a count against the bytes
// left before anything is read or allocated for it.
constexpr uint64_t kMinValueBytes = 16;    // key and value string headers
constexpr uint64_t kMinListBytes = 12;     // key header and element count
constexpr uint64_t kMinElementBytes = 8;   // string header
constexpr uint64_t kMinChildBytes = 32;    // key header and an empty child record
constexpr uint64_t kMinBufferBytes = 20;   // key header and nested-buffer header

// Far deeper than any store the system builds; a damaged record must not exhaust the stack.
constexpr int kMaxDepth = 1000;

// Stores are files and datagrams shared between processes whatever their locale, so numbers
// are always written and read with '.' as the decimal point.
std::string formatInt32(int32_t v)
{
    return std::to_string(v);
}

std::string formatInt64(int64_t v)
{
    return std::to_string(static_cast<long long>(v));
}

// "%f": six decimals.
std::string formatDouble(double v)
{
    return Tools_Strings::toStr(v, 6);
}

// Decimal integer at the start of the text (after white space); digits after it are ignored.
// Out-of-range text clamps to the limits; text that does not start with a number gives false.
bool parseInteger(const std::string& text, long long& out)
{
    // Plain decimal text as the stores write it, short enough not to overflow: read here, without
    // the call through the C locale. Anything else (blanks, a sign '+', long digit runs) goes on
    // to strtoll, which gives the same value for this text.
    const char* at = text.data();
    const char* const textEnd = at + text.size();
    const bool negative = at != textEnd && *at == '-';
    if (negative)
        ++at;
    const char* const digits = at;
    long long plain = 0;
    while (at != textEnd && at - digits < 18 && *at >= '0' && *at <= '9')
        plain = plain * 10 + (*at++ - '0');
    if (at != digits && (at == textEnd || *at < '0' || *at > '9')) {
        out = negative ? -plain : plain;
        return true;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    const long long v = Tools_Strings::strtoll_C(begin, &end);
    if (end == begin)
        return false;
    out = v;
    return true;
}

bool parseDouble(const std::string& text, double& out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    double v = Tools_Strings::strtod_C(begin, &end);
    if (end == begin)
        return false;
    if (errno == ERANGE && std::isinf(v))
        v = std::signbit(v) ? -DBL_MAX : DBL_MAX;
    out = v;
    return true;
}

// Reads the fields of one record, checking each count and length against the bytes left so
// that a damaged record stops the read with one report instead of a huge allocation.
class RecordReader {
public:
    RecordReader(Buffer& buffer, bool report) : m_buffer(buffer), m_report(report) {}

    bool count(int32_t& n, uint64_t minBytes)
    {
        if (record_bytesLeft(m_buffer) < 4)
            return fail("record ends early", __LINE__);
        n = m_buffer.getInt32();
        if (n <= 0) {
            n = 0;
            return true;
        }
        if (!record_fits(m_buffer, n, minBytes))
            return fail("bad count", __LINE__);
        return true;
    }

    bool text(std::string& out)
    {
        int64_t n = 0;
        switch (record_stringField(m_buffer, m_buffer.m_position, n)) {
        case RecordField::Short:
            return fail("record ends early", __LINE__);
        case RecordField::BadLength:
            return fail("bad length", __LINE__);
        case RecordField::BadMarker:
            // The string reader reports it. Whatever follows a wrong marker is not where the record
            // expects it: going on would report each later field, and enough of them end the process.
            m_buffer.getStdString();
            return false;
        case RecordField::Fits:
            break;
        }
        out = m_buffer.getStdString();
        return true;
    }

    bool nested(std::shared_ptr<Buffer>& out)
    {
        int64_t n = 0;
        switch (record_bufferField(m_buffer, m_buffer.m_position, n)) {
        case RecordField::Short:
            return fail("record ends early", __LINE__);
        case RecordField::BadLength:
            return fail("bad length", __LINE__);
        case RecordField::BadMarker: // reported by the buffer reader; the rest is not trusted
            m_buffer.getBuffer();
            return false;
        case RecordField::Fits:
            break;
        }
        out = m_buffer.getBuffer();
        return true;
    }

    bool fail(const char* message, int line)
    {
        if (m_report)
            Errors::handle(message, line, kFile);
        return false;
    }

private:
    Buffer& m_buffer;
    bool m_report;
};

// Walks one store record without building anything, in the order read() takes it, and refuses
// exactly what read() refuses or does not read whole (a wrong marker, a count or length past the
// end, a wrong version, nesting too deep, an entry with an empty key), so that a record it
// accepts is one read() reads whole, without a report. It reads the raw bytes (byte-reversed as the buffer's
// getters would when Swap, the buffer's m_swap, is set) and never touches the buffer, so the
// check is one quick pass and can never grow the array. Each step takes a position and gives
// the one after its field, or Bad, so that the position stays in a register through the walk.
template <bool Swap>
class StoreWalker {
public:
    static constexpr uint64_t Bad = ~uint64_t(0);

    explicit StoreWalker(const Buffer& buffer) : m_bytes(buffer.m_array), m_end(buffer.m_arrayLength) {}

    // The position after the store record at `at`, or Bad.
    uint64_t store(uint64_t at, int depth) const
    {
        if (depth > kMaxDepth || left(at) < 8 || load<int32_t>(at) != DataStore::Magic ||
            load<int32_t>(at + 4) != DataStore::Version)
            return Bad;
        at += 8;
        int32_t n = 0;
        if ((at = count(at, n)) == Bad)
            return Bad;
        for (int32_t i = 0; i < n; ++i)
            if ((at = key(at)) == Bad || (at = text(at)) == Bad)
                return Bad;
        if ((at = count(at, n)) == Bad)
            return Bad;
        for (int32_t i = 0; i < n; ++i) {
            int32_t elements = 0;
            if ((at = key(at)) == Bad || (at = count(at, elements)) == Bad)
                return Bad;
            for (int32_t e = 0; e < elements; ++e)
                if ((at = text(at)) == Bad)
                    return Bad;
        }
        if ((at = count(at, n)) == Bad)
            return Bad;
        for (int32_t i = 0; i < n; ++i)
            if ((at = key(at)) == Bad || (at = store(at, depth + 1)) == Bad)
                return Bad;
        if ((at = count(at, n)) == Bad)
            return Bad;
        for (int32_t i = 0; i < n; ++i)
            if ((at = key(at)) == Bad || (at = nested(at)) == Bad)
                return Bad;
        return at;
    }

private:
    // Every position the steps give lies within the bytes (the walk starts at most at the end).
    [[gnu::always_inline]] uint64_t left(uint64_t at) const { return m_end - at; }

    // The value at position; the caller has checked that its bytes are there.
    template <class T> [[gnu::always_inline]] T load(uint64_t position) const
    {
        T v;
        std::memcpy(&v, m_bytes + position, sizeof(T));
        if constexpr (Swap) {
            if constexpr (sizeof(T) == 4)
                v = static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(v)));
            else
                v = static_cast<T>(__builtin_bswap64(static_cast<uint64_t>(v)));
        }
        return v;
    }

    // The reader takes a count of zero or less as no entries; every entry takes 8 bytes or more.
    [[gnu::always_inline]] uint64_t count(uint64_t at, int32_t& n) const
    {
        if (left(at) < 4)
            return Bad;
        n = load<int32_t>(at);
        if (n < 0)
            n = 0;
        at += 4;
        return static_cast<uint64_t>(n) * 8 <= left(at) ? at : Bad;
    }

    // As record_stringField: marker, int32 length (zero or less is empty), the characters.
    [[gnu::always_inline]] uint64_t text(uint64_t at) const
    {
        const uint64_t available = left(at);
        if (available < 8 || load<int32_t>(at) != Buffer::StringMagic)
            return Bad;
        const int32_t n = load<int32_t>(at + 4);
        const uint64_t length = n > 0 ? static_cast<uint64_t>(n) : 0;
        return length <= available - 8 ? at + 8 + length : Bad;
    }

    // A text that names an entry: read() drops an entry with an empty key and then does not call
    // the record whole.
    [[gnu::always_inline]] uint64_t key(uint64_t at) const
    {
        return left(at) >= 8 && load<int32_t>(at + 4) > 0 ? text(at) : Bad;
    }

    // As record_bufferField: marker, int64 length (negative is bad), the payload.
    [[gnu::always_inline]] uint64_t nested(uint64_t at) const
    {
        const uint64_t available = left(at);
        if (available < 12 || load<int32_t>(at) != Buffer::BufferMagic)
            return Bad;
        const int64_t n = load<int64_t>(at + 4);
        return n >= 0 && static_cast<uint64_t>(n) <= available - 12 ? at + 12 + static_cast<uint64_t>(n) : Bad;
    }

    const unsigned char* m_bytes;
    uint64_t m_end;
};

template <typename Map>
std::vector<std::string> keysOf(const Map& map)
{
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& entry : map)
        keys.push_back(entry.first);
    return keys;
}

} // namespace

DataStore::DataStore() = default;

DataStore::DataStore(const std::shared_ptr<Buffer>& buffer, bool report)
{
    if (!buffer) {
        if (report)
            Errors::handle("buffer = 0", __LINE__, kFile);
        return;
    }
    read(*buffer, report, 0);
}

DataStore::~DataStore() = default;

std::shared_ptr<DataStore> DataStore::instance()
{
    return std::make_shared<DataStore>();
}

std::shared_ptr<DataStore> DataStore::instance(const std::shared_ptr<Buffer>& buffer, bool report)
{
    return std::make_shared<DataStore>(buffer, report);
}

bool DataStore::record_isStore(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return false;
    const uint64_t at = buffer->m_position;
    if (at > buffer->m_arrayLength)
        return false;
    return buffer->m_swap ? StoreWalker<true>(*buffer).store(at, 0) != StoreWalker<true>::Bad
                          : StoreWalker<false>(*buffer).store(at, 0) != StoreWalker<false>::Bad;
}

std::shared_ptr<DataStore> DataStore::clone() const
{
    auto buffer = Buffer::instance(10);
    serialize(buffer);
    buffer->m_position = 0;
    return instance(buffer, true);
}

// Returns whether the whole record was read: every count within the bytes left and every marker
// right. A read that stops early keeps what it had read.
bool DataStore::read(Buffer& buffer, bool report, int depth)
{
    if (buffer.getInt32() != Magic) {
        // Not a store at all (a foreign or damaged file, or a datagram): an empty store that did
        // not read whole, which the caller that opened the file refuses.
        if (report)
            Errors::handle("bad magic", __LINE__, kFile);
        return false;
    }
    if (buffer.getInt32() != Version) {
        if (report)
            Errors::handle("bad version", __LINE__, kFile);
        return false;
    }

    RecordReader reader(buffer, report);
    int32_t n = 0;
    // An entry the puts refuse (an empty key) is reported and dropped: the record then is not
    // whole, though the reading goes on.
    bool whole = true;

    if (!reader.count(n, kMinValueBytes))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        std::string key;
        std::string value;
        if (!reader.text(key) || !reader.text(value))
            return false;
        whole = whole && !key.empty();
        value_put(key, value);
    }

    if (!reader.count(n, kMinListBytes))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        std::string key;
        int32_t elements = 0;
        if (!reader.text(key) || !reader.count(elements, kMinElementBytes))
            return false;
        std::vector<std::string> list(static_cast<size_t>(elements));
        for (auto& element : list)
            if (!reader.text(element))
                return false;
        whole = whole && !key.empty();
        list_put(key, list);
    }

    if (!reader.count(n, kMinChildBytes))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        std::string key;
        if (!reader.text(key))
            return false;
        if (depth >= kMaxDepth)
            return reader.fail("stores nested too deep", __LINE__);
        // Children report their own failures whatever this store's report flag is.
        auto child = std::make_shared<DataStore>();
        const bool complete = child->read(buffer, true, depth + 1);
        whole = whole && !key.empty() && child->m_readOk;
        tree_put(key, child);
        // Whatever follows an incomplete child is not where this record expects it.
        if (!complete)
            return false;
    }

    if (!reader.count(n, kMinBufferBytes))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        std::string key;
        std::shared_ptr<Buffer> stored;
        if (!reader.text(key) || !reader.nested(stored))
            return false;
        whole = whole && !key.empty();
        buffer_put(key, stored);
    }

    m_readOk = whole;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Values

void DataStore::value_put(const std::string& key, const std::string& text)
{
    if (key.empty()) {
        Errors::handle("bad key", __LINE__, kFile);
        return;
    }
    m_values[key] = text;
}

void DataStore::value_putInt32(const std::string& key, int32_t v)
{
    value_put(key, formatInt32(v));
}

void DataStore::value_putInt64(const std::string& key, int64_t v)
{
    value_put(key, formatInt64(v));
}

void DataStore::value_putDouble(const std::string& key, double v)
{
    value_put(key, formatDouble(v));
}

void DataStore::value_putBool(const std::string& key, bool b)
{
    value_putInt32(key, b ? 1 : 0);
}

std::string DataStore::value_get(const std::string& key, const std::string& defaultValue)
{
    if (key.empty()) {
        Errors::handle("bad key", __LINE__, kFile);
        return defaultValue;
    }
    return m_values.try_emplace(key, defaultValue).first->second;
}

std::string DataStore::value_get(const std::string& key)
{
    return value_get(key, "Error");
}

int32_t DataStore::value_getInt32(const std::string& key, int32_t defaultValue)
{
    long long v = 0;
    // A stored value is parsed where it lies; only a missing key needs its default written.
    const auto found = m_values.find(key);
    const bool parsed = found != m_values.end() ? parseInteger(found->second, v)
                                                : parseInteger(value_get(key, formatInt32(defaultValue)), v);
    if (!parsed)
        return defaultValue;
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int64_t DataStore::value_getInt64(const std::string& key, int64_t defaultValue)
{
    long long v = 0;
    const auto found = m_values.find(key);
    const bool parsed = found != m_values.end() ? parseInteger(found->second, v)
                                                : parseInteger(value_get(key, formatInt64(defaultValue)), v);
    if (!parsed)
        return defaultValue;
    return static_cast<int64_t>(v);
}

double DataStore::value_getDouble(const std::string& key, double defaultValue)
{
    double v = 0.0;
    if (!parseDouble(value_get(key, formatDouble(defaultValue)), v))
        return defaultValue;
    return v;
}

bool DataStore::value_getBool(const std::string& key, bool defaultValue)
{
    return value_getInt32(key, defaultValue ? 1 : 0) != 0;
}

int32_t DataStore::value_getInt32_Range(const std::string& key, int32_t defaultValue, int32_t min, int32_t max)
{
    int32_t v = value_getInt32(key, defaultValue);
    if (v < min)
        v = min;
    if (v > max)
        v = max;
    return v;
}

double DataStore::value_getDouble_Range(const std::string& key, double defaultValue, double min, double max)
{
    double v = value_getDouble(key, defaultValue);
    if (v < min)
        v = min;
    if (v > max)
        v = max;
    return v;
}

bool DataStore::value_exists(const std::string& key) const
{
    return m_values.count(key) != 0;
}

std::vector<std::string> DataStore::value_keys() const
{
    return keysOf(m_values);
}

void DataStore::value_dumpValues() const
{
    for (const auto& [key, value] : m_values)
        Errors::printLine("DataStore::value_dumpValues()    Key = " + key + "   Value = " + value);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// String lists

void DataStore::list_put(const std::string& key, const std::vector<std::string>& list)
{
    if (key.empty()) {
        Errors::handle("bad key", __LINE__, kFile);
        return;
    }
    m_lists[key] = list;
}

std::vector<std::string> DataStore::list_get(const std::string& key)
{
    if (key.empty()) {
        Errors::handle("bad key", __LINE__, kFile);
        return {};
    }
    return m_lists[key];
}

bool DataStore::list_exists(const std::string& key) const
{
    return m_lists.count(key) != 0;
}

std::vector<std::string> DataStore::list_keys() const
{
    return keysOf(m_lists);
}

// ---------------------------------------------------------------------------------------------
// Child stores

void DataStore::tree_put(const std::string& key, const std::shared_ptr<DataStore>& store)
{
    if (key.empty()) {
        Errors::handle("bad key", __LINE__, kFile);
        return;
    }
    if (!store) {
        Errors::handle("bad buffer", __LINE__, kFile);
        return;
    }
    m_trees[key] = store;
}

std::shared_ptr<DataStore> DataStore::tree_get(const std::string& key)
{
    if (key.empty()) {
        Errors::handle("bad key", __LINE__, kFile);
        return instance();
    }
    auto& child = m_trees[key];
    if (!child)
        child = instance();
    return child;
}

bool DataStore::tree_exists(const std::string& key) const
{
    return m_trees.count(key) != 0;
}

std::vector<std::string> DataStore::tree_keys() const
{
    return keysOf(m_trees);
}

void DataStore::tree_remove(const std::string& key)
{
    m_trees.erase(key);
}

// ---------------------------------------------------------------------------------------------
// Buffers

void DataStore::buffer_put(const std::string& key, const std::shared_ptr<Buffer>& buffer)
{
    if (key.empty()) {
        Errors::handle("bad key", __LINE__, kFile);
        return;
    }
    if (!buffer) {
        Errors::handle("bad buffer", __LINE__, kFile);
        return;
    }
    m_buffers[key] = buffer;
}

void DataStore::buffer_Bounds_put(const std::string& key, const std::shared_ptr<Bounds>& bounds)
{
    DataStoreObjects::put(*this, key, bounds);
}

std::shared_ptr<Bounds> DataStore::buffer_Bounds_get(const std::string& key)
{
    return DataStoreObjects::get<Bounds>(*this, key);
}

std::shared_ptr<Bounds> DataStore::buffer_Bounds_get(const std::string& key, bool& ok)
{
    return DataStoreObjects::getChecked<Bounds>(*this, key, ok);
}

void DataStore::buffer_vector_double_put(const std::string& key, const std::vector<double>& values)
{
    auto buffer = Buffer::instance(100);
    buffer->putInt32(VectorDoubleMagic);
    buffer->putInt32(static_cast<int32_t>(values.size()));
    for (const double v : values)
        buffer->putDouble(v);
    buffer_put(key, buffer);
}

std::vector<double> DataStore::buffer_vector_double_get(const std::string& key)
{
    std::vector<double> values;
    if (!buffer_exists(key))
        return values;
    buffer_readKeeping(key, [&values](const std::shared_ptr<Buffer>& buffer) {
        // After a wrong magic the count and values would be read from bytes of something else.
        const bool magicOk = record_bytesLeft(*buffer) >= 8 && buffer->getInt32() == VectorDoubleMagic;
        Errors::ok(magicOk, "Bad magic", __LINE__, kFile);
        if (!magicOk)
            return false;
        const int32_t n = buffer->getInt32();
        if (n <= 0)
            return true;
        if (!record_fits(*buffer, n, sizeof(double))) {
            Errors::handle("bad count", __LINE__, kFile);
            return false;
        }
        values.resize(static_cast<size_t>(n));
        for (auto& v : values)
            v = buffer->getDouble();
        return true;
    });
    return values;
}

void DataStore::buffer_ListPairStr_put(const std::string& key,
                                       const std::vector<std::pair<std::string, std::string>>& pairs)
{
    auto buffer = Buffer::instance(100);
    buffer->putInt32(static_cast<int32_t>(pairs.size()));
    for (const auto& [first, second] : pairs) {
        buffer->putStdString(first);
        buffer->putStdString(second);
    }
    buffer_put(key, buffer);
}

std::vector<std::pair<std::string, std::string>> DataStore::buffer_ListPairStr_get(const std::string& key)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!buffer_exists(key))
        return pairs;
    buffer_readKeeping(key, [&pairs](const std::shared_ptr<Buffer>& buffer) {
        // Every count and string is checked against the bytes left before it is read.
        const auto text = [&buffer](std::string& out) {
            int64_t length = 0;
            if (record_stringField(*buffer, buffer->m_position, length) != RecordField::Fits)
                return false;
            out = buffer->getStdString();
            return true;
        };
        if (record_bytesLeft(*buffer) < 4) {
            Errors::handle("bad record", __LINE__, kFile);
            return false;
        }
        const int32_t n = buffer->getInt32();
        if (!record_fits(*buffer, n, 2 * Buffer::sizeof_string(""))) {
            Errors::handle("bad count", __LINE__, kFile);
            return false;
        }
        pairs.reserve(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            std::pair<std::string, std::string> pair;
            if (!text(pair.first) || !text(pair.second)) {
                Errors::handle("bad string", __LINE__, kFile);
                pairs.clear();
                return false;
            }
            pairs.push_back(std::move(pair));
        }
        return true;
    });
    return pairs;
}

std::shared_ptr<Buffer> DataStore::buffer_get(const std::string& key)
{
    if (key.empty()) {
        Errors::handle("bad key", __LINE__, kFile);
        return Buffer::instance(0);
    }
    auto& stored = m_buffers[key];
    if (!stored)
        stored = Buffer::instance(0);
    stored->m_position = 0;
    return stored;
}

bool DataStore::buffer_exists(const std::string& key) const
{
    return m_buffers.count(key) != 0;
}

std::vector<std::string> DataStore::buffer_keys() const
{
    return keysOf(m_buffers);
}

void DataStore::buffer_remove(const std::string& key)
{
    m_buffers.erase(key);
}

// ---------------------------------------------------------------------------------------------
// Record and listings

void DataStore::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    if (!buffer) {
        Errors::handle("buffer = 0", __LINE__, kFile);
        return;
    }
    Buffer& out = *buffer;
    out.putInt32(Magic);
    out.putInt32(Version);

    out.putInt32(static_cast<int32_t>(m_values.size()));
    for (const auto& [key, value] : m_values) {
        out.putStdString(key);
        out.putStdString(value);
    }

    out.putInt32(static_cast<int32_t>(m_lists.size()));
    for (const auto& [key, list] : m_lists) {
        out.putStdString(key);
        out.putInt32(static_cast<int32_t>(list.size()));
        for (const auto& element : list)
            out.putStdString(element);
    }

    out.putInt32(static_cast<int32_t>(m_trees.size()));
    for (const auto& [key, child] : m_trees) {
        out.putStdString(key);
        child->serialize(buffer);
    }

    out.putInt32(static_cast<int32_t>(m_buffers.size()));
    for (const auto& [key, stored] : m_buffers) {
        out.putStdString(key);
        out.putBuffer(stored);
    }
}

void DataStore::printContents(const std::string& prefix, bool framed) const
{
    if (framed) {
        Errors::printLine("");
        Errors::printLine(prefix + "DataStore::printContents BEGIN");
    }
    for (const auto& [key, value] : m_values)
        Errors::printLine(prefix + "VALUE: " + key + " = " + value);
    for (const auto& [key, stored] : m_buffers)
        Errors::printLine(prefix + "BUFFER: " + key + " total length = " + std::to_string(stored->m_arrayLength) +
                          " position = " + std::to_string(stored->m_position));
    for (const auto& [key, list] : m_lists) {
        Errors::printLine(prefix + "STRINGLIST: " + key + " = " + std::to_string(list.size()));
        for (const auto& element : list)
            Errors::printLine(prefix + std::string(13, ' ') + element);
    }
    for (const auto& [key, child] : m_trees) {
        Errors::printLine(prefix + "TREE: " + key);
        child->printContents(prefix + "----------", false);
    }
    if (framed) {
        Errors::printLine(prefix + "DataStore::printContents END");
        Errors::printLine("");
    }
    std::fflush(stdout);
}

void DataStore::printContents(const std::string& prefix, bool framed, std::vector<std::string>& lines) const
{
    if (framed)
        lines.push_back(prefix + "DataStore::printContents BEGIN");
    for (const auto& [key, value] : m_values)
        lines.push_back(prefix + "VALUE: " + key + " = " + value);
    for (const auto& [key, list] : m_lists) {
        lines.push_back(prefix + "STRINGLIST: " + key + " = " + std::to_string(list.size()));
        for (const auto& element : list)
            lines.push_back(prefix + std::string(9, ' ') + element);
    }
    for (const auto& [key, stored] : m_buffers)
        lines.push_back(prefix + "BUFFER: " + key + " = " + std::to_string(stored->m_arrayLength));
    for (const auto& [key, child] : m_trees) {
        lines.push_back(prefix + "CHILD TREE: " + key);
        child->printContents(prefix + "----------", false, lines);
    }
    if (framed)
        lines.push_back(prefix + "DataStore::printContents END");
}

} // namespace Velmora
