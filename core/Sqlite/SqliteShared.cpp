/*
 * Reads and writes tables, gathers and labelled byte buffers in SQLite files, through one object
 * with one recursive mutex. Calls that take a path open a connection for the work; a write starts
 * with BEGIN IMMEDIATE and ends with END, and closing without that end rolls it back, which is how
 * failures are undone. Samples are stored as 16-bit codes with a minimum and maximum per trace:
 * code_trace makes them, and decodeTrace or decode_sample turns them back. The scratch text and
 * the gather buffers are shared, so their users hold the mutex.
 */
#include "Sqlite/SqliteShared.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Numerics/TraceCoding.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"
#include "Sqlite/SqliteSupport.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <bit>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// The AVX-512 conversions start from a vector the compiler takes as not set.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
// Turns on the AVX-512 decoder for x86-64 builds with a compiler that knows GNU attributes. The
// function is compiled for avx512f by its own attribute, whatever the build's target is, so it
// must not run before the processor check in decodeTrace.
#define QUANDOR_DECODE_AVX 1
#endif

namespace Velmora {

namespace {

const char* const kSource = "Sqlite/sqliteshared";

void report(const std::string& message, int line)
{
    Errors::handle(message, line, kSource);
}

// SQLite allocates the error text, and the caller has to free it. It is copied first and then
// freed; a null message gives an empty string, and sqlite3_free accepts null.
std::string execMessage(char* message)
{
    std::string text = message ? std::string(message) : std::string();
    sqlite3_free(message);
    return text;
}

// Asked before opening where a missing file must stay missing, since sqlite3_open would create it.
bool fileExists(const std::string& path)
{
    return QuandorFileSystem::singleton().file_exists(path);
}

// A label as a LIKE pattern that matches the label itself: the wildcards and the escape
// character written as plain characters.
std::string likeLiteral(const std::string& label)
{
    // The label a_1% becomes a\_1\%, so its underscore matches an underscore and nothing else. The
    // queries that use the pattern must say ESCAPE '\', as buffer_save and buffer_read do.
    std::string out;
    for (char c : label) {
        if (c == '%' || c == '_' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Little-endian blob writers into a scratch buffer at its cursor.
template <typename T>
void putRaw(Buffer& buffer, const T* values, uint64_t count)
{
    // Writing moves the cursor on, so after a run of calls m_position is the length of the blob,
    // and gather_row_insert takes it as such. The buffer grows before the bytes are copied. On a
    // big-endian machine each value is turned round, so the stored bytes are the same on both
    // kinds.
    const uint64_t bytes = count * sizeof(T);
    buffer.setMinimumLength(buffer.m_position + bytes);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(buffer.m_array + buffer.m_position, values, bytes);
    } else {
        for (uint64_t i = 0; i < count; ++i) {
            unsigned char raw[sizeof(T)];
            std::memcpy(raw, values + i, sizeof(T));
            std::reverse(raw, raw + sizeof(T));
            std::memcpy(buffer.m_array + buffer.m_position + i * sizeof(T), raw, sizeof(T));
        }
    }
    buffer.m_position += bytes;
}

bool namesOk(std::initializer_list<std::reference_wrapper<const std::string>> names, int line)
{
    return sqlite_names_ok(names, {kSource, line});
}

// A statement stepped again while the database is busy, up to a number of repeats (without
// limit when negative).
int stepWhileBusy(sqlite3_stmt* stmt, int32_t repeats)
{
    // With repeats = 3 a busy statement is stepped at most four times, with 0 once. A statement
    // must be reset before it is stepped again, and a reset keeps its bindings, so the caller
    // binds one time. The last result is returned as it is, SQLITE_BUSY included.
    int rc = SQLITE_OK;
    for (int32_t repeat = 0;; ++repeat) {
        rc = sqlite3_step(stmt);
        if (rc != SQLITE_BUSY || (repeats >= 0 && repeat >= repeats))
            break;
        sqlite3_reset(stmt);
        sqlite_pause(1);
    }
    return rc;
}

// A preparation tried once more after a busy or locked answer.
int prepareTwice(sqlite3* db, const std::string& sql, sqlite3_stmt*& stmt)
{
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        sqlite3_finalize(stmt);
        stmt = nullptr;
        sqlite_pause(1);
        rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    }
    return rc;
}

// A first step tried once more after a busy or locked answer.
int stepTwice(sqlite3_stmt* stmt)
{
    // A query's first step takes the read lock, so this is where another connection's write shows
    // up. The reset returns the statement to its start with its bindings in place.
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        sqlite3_reset(stmt);
        sqlite_pause(1);
        rc = sqlite3_step(stmt);
    }
    return rc;
}

// A BLOB column where SQLite holds it (valid until the statement moves on); no bytes for NULL.
struct BlobView {
    const unsigned char* bytes = nullptr;
    uint64_t size = 0;
};

BlobView blobOf(sqlite3_stmt* stmt, int column)
{
    // SQLite wants the blob asked for before its length, since the first call may convert the
    // value. A zero-length blob comes back as a null pointer and is treated like NULL.
    const void* bytes = sqlite3_column_blob(stmt, column);
    const int length = sqlite3_column_bytes(stmt, column);
    if (bytes == nullptr || length <= 0)
        return {};
    return {static_cast<const unsigned char*>(bytes), static_cast<uint64_t>(length)};
}

// A BLOB column copied into a scratch buffer from position 0, the cursor left at 0.
BlobView keepBlob(sqlite3_stmt* stmt, int column, Buffer& buffer)
{
    // The copy outlives the statement, which the column pointer does not. The returned size is
    // that of the blob: the buffer may be longer and hold bytes of an earlier, larger one beyond
    // it. For an empty blob nothing is copied and the view is empty.
    const BlobView blob = blobOf(stmt, column);
    buffer.m_position = 0;
    if (blob.size == 0)
        return {};
    buffer.setMinimumLength(blob.size);
    std::memcpy(buffer.m_array, blob.bytes, blob.size);
    return {buffer.m_array, blob.size};
}

// Value index of a little-endian blob of T.
template <typename T>
T blobValue(const BlobView& blob, uint64_t index)
{
    // The bytes are copied out because a blob has no promised alignment for T. The index is not
    // checked here; the caller must know that (index + 1) * sizeof(T) lies within the blob, as
    // gather_table_read does from its counts.
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, blob.bytes + index * sizeof(T), sizeof(T));
    if constexpr (std::endian::native != std::endian::little)
        std::reverse(raw, raw + sizeof(T));
    T value;
    std::memcpy(&value, raw, sizeof(T));
    return value;
}

#if defined(QUANDOR_DECODE_AVX)
// The decoding of decodeTrace on a finite range, sixteen codes at a time with AVX-512. The
// division by 64000 is a product with its reciprocal in double precision rounded to float: for
// every finite float p, float(double(p) * (1.0 / 64000.0)) is p / 64000.0f itself (the double
// result lies within 2^-52 of the quotient, which lies at least 2^-32 of itself from any point
// halfway between two floats; checked over all 2^32 bit patterns), and infinities pass through
// both unchanged. Returns the count decoded, a multiple of sixteen.
__attribute__((target("avx512f"))) uint64_t decodeFiniteAvx512(const unsigned char* codes, uint64_t n,
                                                               float width, float middle, float* out)
{
    const __m512 widths = _mm512_set1_ps(width);
    const __m256 middles = _mm256_set1_ps(middle);
    const __m512d reciprocal = _mm512_set1_pd(1.0 / 64000.0);
    uint64_t i = 0;
    // A group needs 16 codes, or 32 bytes, and the loop stops short of a partial one, so nothing
    // is read or written past n. With n = 1000 it decodes 992 and leaves 8.
    for (; i + 16 <= n; i += 16) {
        const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + 2 * i));
        const __m512 p = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_cvtepi16_epi32(raw)), widths);
        const __m256 low = _mm512_castps512_ps256(p);
        // The upper eight floats are taken through a cast to doubles: the extraction that works on
        // floats directly needs AVX-512DQ, and the function is compiled for avx512f alone.
        const __m256 high = _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(p), 1));
        const __m256 q1 = _mm512_cvtpd_ps(_mm512_mul_pd(_mm512_cvtps_pd(low), reciprocal));
        const __m256 q2 = _mm512_cvtpd_ps(_mm512_mul_pd(_mm512_cvtps_pd(high), reciprocal));
        _mm256_storeu_ps(out + i, _mm256_add_ps(q1, middles));
        _mm256_storeu_ps(out + i + 8, _mm256_add_ps(q2, middles));
    }
    return i;
}
#endif

// One trace's n little-endian int16 codes decoded on its range [lo, hi], each value with the bits
// SqliteShared::decode_sample gives: the same product, quotient and sum, several codes at a time.
// A range that is not finite goes through decode_sample itself, so that not even the bits of a
// value without a number can differ.
void decodeTrace(const unsigned char* codes, uint64_t n, float lo, float hi, float* out)
{
    // For lo = -1 and hi = 3, width is 4 and middle 1, so code 16000 gives 16000 * 4 / 64000 + 1 =
    // 2, while -32000 and 32000 give the two ends. The loops below share i: each goes on from
    // where the one before stopped.
    uint64_t i = 0;
    if (std::endian::native == std::endian::little && std::isfinite(lo) && std::isfinite(hi)) {
        const float width = hi - lo;
        const float middle = (hi + lo) / 2.0f;
#if defined(QUANDOR_DECODE_AVX)
        // The same processor check, and test seam, as the trace stores' coding loops.
        if (trace_codingBits() >= 512)
            i = decodeFiniteAvx512(codes, n, width, middle, out);
#endif
#if defined(__SSE2__)
        // Goes on after the AVX-512 loop, or starts at the first code when that did not run. The
        // product is divided by 64000, not multiplied by a float reciprocal, because that would
        // round differently from decode_sample.
        const __m128 widths = _mm_set1_ps(width);
        const __m128 middles = _mm_set1_ps(middle);
        const __m128 divisor = _mm_set1_ps(64000.0f);
        for (; i + 8 <= n; i += 8) {
            const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + 2 * i));
            // Each code into the upper half of a 32-bit lane, then shifted down with its sign.
            const __m128i first = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
            const __m128i second = _mm_srai_epi32(_mm_unpackhi_epi16(raw, raw), 16);
            const __m128 a = _mm_add_ps(_mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(first), widths), divisor), middles);
            const __m128 b = _mm_add_ps(_mm_div_ps(_mm_mul_ps(_mm_cvtepi32_ps(second), widths), divisor), middles);
            _mm_storeu_ps(out + i, a);
            _mm_storeu_ps(out + i + 4, b);
        }
#endif
        for (; i < n; ++i) {
            int16_t code;
            std::memcpy(&code, codes + 2 * i, 2);
            out[i] = static_cast<float>(code) * width / 64000.0f + middle;
        }
        return;
    }
    // Bytes are put together by hand from the stored little-endian order. This path also serves a
    // big-endian machine, where the vector loads above would read the codes swapped.
    for (; i < n; ++i) {
        unsigned char raw[2] = {codes[2 * i], codes[2 * i + 1]};
        if constexpr (std::endian::native != std::endian::little)
            std::swap(raw[0], raw[1]);
        int16_t code;
        std::memcpy(&code, raw, 2);
        out[i] = SqliteShared::decode_sample(code, lo, hi);
    }
}

// The scratch buffers of a gather record's blobs, their cursors at 0.
struct GatherBlobs {
    std::shared_ptr<Buffer> time0, data, sampleMax, sampleMin, shotIDs, stationIDs;
};

// Rewinds the six named buffers and hands them out. Whatever an earlier gather left in them is
// given up, so a second call before the first one's blobs are stored or decoded would overwrite
// them; the callers hold the mutex for that reason.
GatherBlobs gatherBlobs(SqliteShared& shared)
{
    return {shared.gather_buffer("Time0", true),    shared.gather_buffer("Data", true),
            shared.gather_buffer("SampleMax", true), shared.gather_buffer("SampleMin", true),
            shared.gather_buffer("ShotID", true),   shared.gather_buffer("StationID", true)};
}

SqliteExtract extractFrom(SqliteShared& shared, const std::string& path)
{
    return [&shared, &path](const std::string& name, const std::string& sql) {
        return shared.extractData(path, name, sql);
    };
}

} // namespace

// ---- construction ------------------------------------------------------------------------------

SqliteShared::SqliteShared() : m_tempChar(new char[1000]()), m_tempCharCapacity(1000) {}

SqliteShared::~SqliteShared() = default;

// Made on first use, when C++ lets one thread build it while others wait. One instance means one
// mutex and one set of scratch buffers for the process.
SqliteShared& SqliteShared::singleton()
{
    static SqliteShared instance;
    return instance;
}

// ---- connection helpers ------------------------------------------------------------------------

sqlite3* SqliteShared::open(const std::string& path)
{
    // The path goes through the shared scratch text, so the caller must hold the mutex until
    // sqlite3_open has read it.
    prepTempChar(path);
    sqlite3* db = nullptr;
    // A failed open usually still yields a handle, which carries the error text and must be
    // closed; closing a null handle does nothing. The message is therefore read before the close.
    if (sqlite3_open(m_tempChar.get(), &db) != SQLITE_OK) {
        report("Cannot open database: " + sqlite_message(db), __LINE__);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite_configure_connection(db);
    sqlite3_busy_handler(db, busy_handler, nullptr);
    return db;
}

void SqliteShared::close(sqlite3* db)
{
    // Closing discards an open transaction: nothing of a failed write is kept.
    sqlite3_close(db);
}

// IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and not
// at a statement halfway through. With beginAttempts = 3 there are three tries, with a pause of
// pauseMs after each busy one, before Busy is returned.
SqliteShared::Begin SqliteShared::beginWrite(sqlite3* db, int32_t pauseMs)
{
    for (int32_t busy = 0;;) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, "BEGIN IMMEDIATE TRANSACTION", nullptr, nullptr, &message);
        const std::string text = execMessage(message);
        if (rc == SQLITE_OK)
            return Begin::Ok;
        if (rc != SQLITE_BUSY) {
            // A begin that fails otherwise would let the statements run outside a transaction.
            report("Failed to execute query BEGIN IMMEDIATE TRANSACTION error = " + text, __LINE__);
            return Begin::Failed;
        }
        ++busy;
        sqlite_pause(pauseMs);
        if (busy >= sqlite_limits().beginAttempts)
            return Begin::Busy;
    }
}

// A returned connection has an open transaction and belongs to the caller, who must end it with
// endWrite to keep the work, and then close it. On null there is nothing left to close. busyNote
// is printed when the file stayed busy, and left out when empty.
sqlite3* SqliteShared::openWrite(const std::string& path, int32_t pauseMs, const std::string& busyNote)
{
    sqlite3* db = open(path);
    if (!db)
        return nullptr;
    const Begin begin = beginWrite(db, pauseMs);
    if (begin == Begin::Ok)
        return db;
    if (begin == Begin::Busy && !busyNote.empty())
        Errors::printLine(busyNote);
    close(db);
    return nullptr;
}

// busyRetries = 0 means one attempt, 1 a second one, and a negative number no limit. After a
// failure the transaction may still be open: the caller drops it by closing the connection, or by
// a ROLLBACK where the connection is kept. The line comes from the caller, so the report points to
// the write that failed.
bool SqliteShared::endWrite(sqlite3* db, int32_t busyRetries, int line)
{
    for (int32_t retry = 0;; ++retry) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, "END TRANSACTION", nullptr, nullptr, &message);
        const std::string text = execMessage(message);
        if (rc == SQLITE_BUSY && (busyRetries < 0 || retry < busyRetries)) {
            sqlite_pause(1);
            continue;
        }
        if (rc != SQLITE_OK) {
            report("Failed to execute query error = " + text, line);
            return false;
        }
        return true;
    }
}

bool SqliteShared::execStatement(sqlite3* db, const std::string& sql)
{
    std::string text;
    if (execQuiet(db, sql, text))
        return true;
    report("Failed to execute query " + sql + " error = " + text, __LINE__);
    return false;
}

// Runs a statement with up to statementRepeats further tries while the file is busy. text is
// overwritten on each try and is empty after success. After a failure without a message from
// sqlite3_exec it takes the connection's own, so the caller still has something to show.
bool SqliteShared::execQuiet(sqlite3* db, const std::string& sql, std::string& text)
{
    prepTempChar(sql);
    int rc = SQLITE_OK;
    for (int32_t repeat = 0;; ++repeat) {
        char* message = nullptr;
        rc = sqlite3_exec(db, m_tempChar.get(), nullptr, nullptr, &message);
        text = execMessage(message);
        if (rc != SQLITE_BUSY || repeat >= sqlite_limits().statementRepeats)
            break;
        sqlite_pause(1);
    }
    if (rc != SQLITE_OK && text.empty())
        text = sqlite_message(db);
    return rc == SQLITE_OK;
}

// Prepares a query and makes its first step, since that is where a busy file shows. A null result
// has two meanings: prepared is false when the text was refused, and true when the file stayed
// busy or locked. On success firstStep is SQLITE_ROW, SQLITE_DONE or another error, and a row it
// found is already current, so the caller must read it before stepping again.
sqlite3_stmt* SqliteShared::prepareRead(sqlite3* db, const std::string& query, int& firstStep, bool& prepared)
{
    prepTempChar(query);
    sqlite3_stmt* stmt = nullptr;
    prepared = false;
    const int rc = sqlite_prepare_repeating(db, m_tempChar.get(), stmt);
    if (rc != SQLITE_OK || stmt == nullptr) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    prepared = true;
    for (int32_t repeat = 0;; ++repeat) {
        firstStep = sqlite3_step(stmt);
        if ((firstStep != SQLITE_BUSY && firstStep != SQLITE_LOCKED) || repeat >= sqlite_limits().firstStepRepeats)
            break;
        sqlite3_reset(stmt);
        sqlite_pause(1);
    }
    if (firstStep == SQLITE_BUSY || firstStep == SQLITE_LOCKED) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

// Runs one statement in its own transaction. bind is called once, after preparation, and must set
// the parameters by their position; values bound as numbers or with SQLITE_TRANSIENT need not
// outlive it. False covers a file that cannot be opened or stays busy, a refused statement, a
// failed step and a failed end.
bool SqliteShared::runBound(const std::string& path, const std::string& sql,
                            const std::function<void(sqlite3_stmt*)>& bind)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite3* db = openWrite(path, 1, "");
    if (!db)
        return false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        report("Failed to execute query " + sql + " error = " + sqlite_message(db), __LINE__);
        sqlite3_finalize(stmt);
        close(db);
        return false;
    }
    bind(stmt);
    const int rc = stepWhileBusy(stmt, sqlite_limits().statementRepeats);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        report("Failed to execute query " + sql + " error = " + sqlite_message(db), __LINE__);
        sqlite3_finalize(stmt);
        close(db);
        return false;
    }
    // The statement is finalised before END and before the close: sqlite3_close refuses a
    // connection that still has statements, which would leave the file open.
    sqlite3_finalize(stmt);
    const bool ended = endWrite(db, -1, __LINE__);
    close(db);
    return ended;
}

// ---- statements --------------------------------------------------------------------------------

bool SqliteShared::runUpdate(const std::string& path, const std::string& sql)
{
    return runUpdates(path, std::vector<std::string>{sql}, false);
}

// Hands the text of a failed statement or END back in message instead of reporting it. message is
// cleared first, so an old text cannot be taken for this call's.
bool SqliteShared::runUpdate(const std::string& path, const std::string& sql, std::string& message)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    message.clear();
    sqlite3* db = openWrite(path, 1, "");
    if (!db) {
        message = "Cannot open " + path + " for writing";
        return false;
    }
    if (!execQuiet(db, sql, message)) {
        // Closing without END rolls the transaction back.
        close(db);
        return false;
    }
    char* text = nullptr;
    const int rc = sqlite3_exec(db, "END TRANSACTION", nullptr, nullptr, &text);
    const std::string endText = execMessage(text);
    if (rc != SQLITE_OK)
        message = endText;
    close(db);
    return rc == SQLITE_OK;
}

bool SqliteShared::runUpdates(const std::string& path, const std::vector<std::string>& sqls, bool /*flag*/)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite3* db = openWrite(path, 1, "");
    if (!db)
        return false;
    // The statements share one transaction: if the third fails, closing without END takes back the
    // first two as well.
    for (const auto& sql : sqls) {
        if (!execStatement(db, sql)) {
            close(db);
            return false;
        }
    }
    const bool ended = endWrite(db, -1, __LINE__);
    close(db);
    return ended;
}

// Writes the lists that gather_update_trace_column filled: entry i of each list belongs to the
// same trace. The column name of the first entry is used for the statement, and doubles chooses
// which of the two value lists is bound. With empty lists there is nothing to write, and the file
// is not opened.
bool SqliteShared::execute_bulk_updates(const std::string& path, bool doubles)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_bulkColumn.empty())
        return true;
    sqlite3* db = openWrite(path, 1, "SqliteShared::runUpdate fileName " + path);
    if (!db)
        return false;
    const std::string sql = "UPDATE Trace SET " + sqlite_quote(m_bulkColumn.front()) + " = ? WHERE Counter = ?";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        report("cound not prep", __LINE__);
        sqlite3_finalize(stmt);
        close(db);
        return false;
    }
    for (size_t i = 0; i < m_bulkColumn.size(); ++i) {
        if (doubles)
            sqlite3_bind_double(stmt, 1, m_bulkValueDouble[i]);
        else
            sqlite3_bind_int64(stmt, 1, m_bulkValueInt64[i]);
        sqlite3_bind_int64(stmt, 2, m_bulkCounter[i]);
        // A Counter that no row has is not an error: the update then changes nothing and still
        // ends with SQLITE_DONE.
        if (stepWhileBusy(stmt, sqlite_limits().statementRepeats) != SQLITE_DONE) {
            report("Failed to execute query " + sql + " error = " + sqlite_message(db), __LINE__);
            sqlite3_finalize(stmt);
            close(db);
            return false;
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    const bool ended = endWrite(db, 1, __LINE__);
    close(db);
    return ended;
}

// One buffer serves paths, queries and statements, so a copy replaces the one before. Its users
// keep the mutex from here until SQLite has taken in the text; as the mutex is recursive, locking
// it again here does not block them.
void SqliteShared::prepTempChar(const std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite_scratch_copy(text, m_tempChar, m_tempCharCapacity);
}

std::string SqliteShared::binSql(const std::string& column, int32_t centre, int32_t width)
{
    return sqlite_bin_condition(column, centre, width);
}

// ---- schema ------------------------------------------------------------------------------------

std::vector<std::string> SqliteShared::tables(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto table = extractData(path, "Tables", "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    return sqlite_text_column(*table, "name");
}

bool SqliteShared::hasTable(const std::string& path, const std::string& table)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!fileExists(path))
        return false;
    return sqlite_contains_ignore_case(tables(path), table);
}

// Gives the names in sorted order, so a position in the list says nothing about the column's place
// in the table. A missing file, a missing table and an unreadable schema are printed and give an
// empty list, which hasColumn then takes as no such column.
std::vector<std::string> SqliteShared::columns(const std::string& path, const std::string& table)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<std::string> list;
    const std::string tail = " fileName " + path + " tableName " + table;
    if (!fileExists(path)) {
        Errors::printLine("SqliteShared::columns ERROR NO FILE " + tail);
        return list;
    }
    if (!hasTable(path, table)) {
        Errors::printLine("SqliteShared::columns ERROR NO TABLE " + tail);
        return list;
    }
    const std::string sql = "PRAGMA table_info(" + sqlite_quote(table) + ")";
    auto info = extractData(path, "Info", sql);
    if (!info->column_exists("name")) {
        report("table->column_exists(name) == false ", __LINE__);
        Errors::printLine("SqliteShared::columns np column name " + sql);
        return list;
    }
    list = sqlite_text_column(*info, "name");
    std::sort(list.begin(), list.end());
    return list;
}

bool SqliteShared::hasColumn(const std::string& path, const std::string& table, const std::string& column)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!fileExists(path) || table.empty() || column.empty())
        return false;
    return sqlite_contains_ignore_case(columns(path, table), column);
}

// A column that is there already is left alone, even when its type differs from the one asked for.
// Nothing is returned: updateColumn asks hasColumn again to learn whether it worked.
void SqliteShared::addColumn(const std::string& path, const std::string& table, const std::string& column,
                             int32_t type)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!fileExists(path))
        return;
    if (!sqlite_name_ok(column) || !sqlite_name_ok(table)) {
        report("columnName.length() < 1 || tableName.length() << 1", __LINE__);
        Errors::printLine("ERROR SqliteShared::addColumn tableName " + table);
        Errors::printLine("ERROR SqliteShared::addColumn columnName " + column);
        return;
    }
    if (hasColumn(path, table, column))
        return;
    const std::string sql = sqlite_add_column_sql(table, column, sqlite_added_column_definition(type));
    if (!runUpdate(path, sql)) {
        report("SqliteShared::addColumn failed ", __LINE__);
        Errors::printLine(sql);
    }
}

// definition is passed on as given, with the type and default that follow the name; the two
// wrappers below build it from fixed text and a number. Table and column names are checked before
// they are used.
void SqliteShared::confirmColumn(const std::string& path, const std::string& table, const std::string& column,
                                 const std::string& definition)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!fileExists(path) || hasColumn(path, table, column))
        return;
    if (!namesOk({table, column}, __LINE__))
        return;
    runUpdate(path, sqlite_add_column_sql(table, column, definition));
}

void SqliteShared::confirmColumn_Int(const std::string& path, const std::string& table, const std::string& column,
                                     int32_t defaultValue)
{
    confirmColumn(path, table, column, " INTEGER DEFAULT " + std::to_string(defaultValue));
}

void SqliteShared::confirmColumn_Float64(const std::string& path, const std::string& table,
                                         const std::string& column, double defaultValue)
{
    confirmColumn(path, table, column, " REAL DEFAULT " + Tools_Strings::toStr(defaultValue, 6));
}

// Rows that exist when a column is added read its default: nothing counts as killed, and polarity
// is 1. Columns already present keep their values.
void SqliteShared::confirmStandardGeometryColumns(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!fileExists(path))
        return;
    confirmColumn_Int(path, "Shot", "Killed", 0);
    confirmColumn_Int(path, "Station", "Killed", 0);
    confirmColumn_Int(path, "Shot", "Polarity", 1);
    confirmColumn_Int(path, "Station", "Polarity", 1);
}

// The row is found by a column called ID, where updateRow builds the name from the table, such as
// ShotID for Shot. The text column is added first when it is missing, through a connection of its
// own, before runBound takes the write lock.
void SqliteShared::updateTextColumn(const std::string& path, const std::string& table, const std::string& column,
                                    const std::string& text, int32_t rowID)
{
    if (!namesOk({table, column}, __LINE__))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!hasColumn(path, table, column))
        addColumn(path, table, column, DataType::Text);
    runBound(path, "UPDATE " + sqlite_quote(table) + " SET " + sqlite_quote(column) + " = ? WHERE ID = ?",
             [&](sqlite3_stmt* stmt) {
                 sqlite3_bind_text(stmt, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                 sqlite3_bind_int(stmt, 2, rowID);
             });
}

// bindValue must set parameter 1; the key is bound here as 2. For table Shot the key column is
// ShotID. True means that the statement ran and was committed, even if no row had that key.
bool SqliteShared::updateRow(const std::string& path, const std::string& table, const std::string& column,
                             int64_t rowID, const std::function<void(sqlite3_stmt*)>& bindValue)
{
    if (!namesOk({table, column}, __LINE__))
        return false;
    return runBound(path, sqlite_update_sql(table, column, table + "ID"), [&](sqlite3_stmt* stmt) {
        bindValue(stmt);
        sqlite3_bind_int64(stmt, 2, rowID);
    });
}

bool SqliteShared::update_double(const std::string& path, const std::string& table, const std::string& column,
                                 int64_t rowID, double value)
{
    return updateRow(path, table, column, rowID, [&](sqlite3_stmt* stmt) { sqlite3_bind_double(stmt, 1, value); });
}

bool SqliteShared::update_int64(const std::string& path, const std::string& table, const std::string& column,
                                int64_t rowID, int64_t value)
{
    return updateRow(path, table, column, rowID, [&](sqlite3_stmt* stmt) { sqlite3_bind_int64(stmt, 1, value); });
}

// The name is built from both parts, IDX_Trace_ShotID for ShotID of Trace, and dropIndex builds
// the same one. An index that exists already makes this statement fail, which is reported;
// dropIndex says IF EXISTS and passes over a missing one.
void SqliteShared::createIndex(const std::string& path, const std::string& table, const std::string& column)
{
    if (!namesOk({table, column}, __LINE__))
        return;
    runUpdate(path, "CREATE INDEX " + sqlite_quote("IDX_" + table + "_" + column) + " ON " + sqlite_quote(table) +
                        " (" + sqlite_quote(column) + ")");
}

void SqliteShared::dropIndex(const std::string& path, const std::string& table, const std::string& column)
{
    if (!namesOk({table, column}, __LINE__))
        return;
    runUpdate(path, "DROP INDEX IF EXISTS " + sqlite_quote("IDX_" + table + "_" + column));
}

int64_t SqliteShared::rowCount(const std::string& path, const std::string& table)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto count = extractData(path, "Count", "SELECT count(*) FROM " + sqlite_quote(table));
    if (count->row_count() < 1 || count->column_count() < 1) {
        Errors::printLine("SqliteShared::rowCount FAIL ");
        return 0;
    }
    return count->getInt64(0, 0);
}

// Reads the full table into memory and searches it there. The search starts at 0, so an empty
// column or one with negative values alone gives 0, while a missing column gives 1.
int32_t SqliteShared::getColumnMax(const std::string& path, const std::string& table, const std::string& column)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto data = extractData(path, table, "SELECT * FROM " + sqlite_quote(table));
    if (!data->column_exists(column))
        return 1;
    const size_t c = static_cast<size_t>(data->column_index(column, DataType::Int64));
    int32_t answer = 0;
    for (uint64_t r = 0; r < data->row_count(); ++r)
        answer = std::max(answer, data->getInt32(r, c));
    return answer;
}

std::vector<std::string> SqliteShared::columns_intersection(const std::string& path, const std::string& table,
                                                            const std::string& other)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto first = columns(path, table);
    return sqlite_intersection(first, columns(path, other));
}

// ---- tables ------------------------------------------------------------------------------------

void SqliteShared::createTable(const std::string& path, std::shared_ptr<Table> table, bool includeKilled)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!table) {
        report("SqliteShared::createTable, table.get() == nullptr ", __LINE__);
        return;
    }
    if (!sqlite_table_names_ok(*table, {kSource, __LINE__}))
        return;
    // An existing table is not made again; appendTable adds the columns it lacks. Creating and
    // filling are separate transactions, so when the rows fail the new, empty table remains.
    if (hasTable(path, table->name())) {
        appendTable(path, table, includeKilled);
        return;
    }
    if (runUpdate(path, sqlite_create_table_sql(*table)))
        appendTable(path, table, includeKilled);
    else
        report("SqliteShared::createTable failed ", __LINE__);
}

// Rows go in together or not at all. The missing columns are added first, each through its own
// connection and commit, and they stay even if the rows fail. This cannot wait until openWrite has
// run, because that connection holds the write lock and addColumn would find the file busy.
void SqliteShared::appendTable(const std::string& path, std::shared_ptr<Table> table, bool includeKilled)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!table) {
        report("SqliteShared::appendTable, table.get() == nullptr ", __LINE__);
        return;
    }
    if (!sqlite_table_names_ok(*table, {kSource, __LINE__}))
        return;
    const size_t columnCount = table->column_count();
    std::vector<int32_t> types(columnCount);
    for (size_t c = 0; c < columnCount; ++c) {
        types[c] = table->column_datatype(c);
        if (!hasColumn(path, table->name(), table->column_name(c)))
            addColumn(path, table->name(), table->column_name(c), types[c]);
    }
    const std::string sql = sqlite_insert_sql(*table);

    sqlite3* db = openWrite(path, 10, "SqliteShared::appendTable busy error fileName " + path);
    if (!db)
        return;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        const std::string message = sqlite_message(db);
        sqlite3_finalize(stmt);
        table_rows_failed(*table, 0, sql, message);
        close(db);
        return;
    }
    const bool inserted = table_rows_insert(db, stmt, *table, types, includeKilled, sql);
    sqlite3_finalize(stmt);
    // Closing the connection without a commit discards every row of the call.
    if (inserted)
        endWrite(db, 1, __LINE__);
    close(db);
}

void SqliteShared::table_rows_failed(Table& table, uint64_t row, const std::string& sql, const std::string& message)
{
    // A failing row (or a failing preparation, as row 0) is shown whole.
    Errors::printLine("SqliteShared::appendTable ====================================================");
    Errors::printLine("SqliteShared::appendTable Error " + std::to_string(row) + "  " + sql);
    if (row < table.row_count())
        for (size_t c = 0; c < table.column_count(); ++c)
            Errors::printLine("SqliteShared::appendTable " + table.column_name(c) + "  " + table.getString(row, c));
    report("Failed to execute query " + sql + " error = " + message, __LINE__);
}

// Inserts the rows and stops at the first failure, without ending or undoing the transaction:
// appendTable then closes its connection, and SqliteGatherWriter goes back to its savepoint. types
// holds one entry per column in the table's order. Rows with a Killed value other than 0 are left
// out, unless includeKilled is set or the table has no such column. sql serves the report alone.
bool SqliteShared::table_rows_insert(sqlite3* db, sqlite3_stmt* stmt, Table& table, const std::vector<int32_t>& types,
                                     bool includeKilled, const std::string& sql)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int32_t killedColumn = includeKilled ? Table::NoIndex : table.column_indexIfValid("Killed", Table::NoIndex);
    for (uint64_t r = 0; r < table.row_count(); ++r) {
        if (killedColumn != Table::NoIndex && table.getInt32(r, static_cast<size_t>(killedColumn)) != 0)
            continue;
        sqlite_bind_row(stmt, table, r, types);
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) {
            // The message must be read before the statement is reset.
            const std::string message = sqlite_message(db);
            sqlite3_reset(stmt);
            table_rows_failed(table, r, sql, message);
            return false;
        }
        sqlite3_reset(stmt);
    }
    return true;
}

void SqliteShared::createTable_Basic(const std::string& path)
{
    if (!runUpdate(path, "CREATE TABLE Trace (ShotID INTEGER, StationID INTEGER, Counter INTEGER);"))
        report("SqliteShared::createTable failed ", __LINE__);
}

void SqliteShared::appendTable_Basic(const std::string& path, std::shared_ptr<Table> table)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!table) {
        report("SqliteShared::appendTable, table.get() == nullptr ", __LINE__);
        return;
    }
    sqlite3* db = openWrite(path, 10, "SqliteShared::appendTable busy error fileName " + path);
    if (!db)
        return;
    const SqliteBasicColumns basic = sqlite_basic_columns(*table);
    for (uint64_t r = 0; r < table->row_count(); ++r) {
        const std::string sql = sqlite_basic_insert_sql(*table, r, basic);
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = execMessage(message);
            Errors::printLine("SqliteShared::appendTable_Basic ====================================================");
            Errors::printLine("SqliteShared::appendTable_Basic Error " + std::to_string(r) + "  " + sql);
            report("Failed to execute query " + sql + " error = " + text, __LINE__);
            close(db);
            return;
        }
    }
    endWrite(db, 0, __LINE__);
    close(db);
}

std::shared_ptr<Table> SqliteShared::extractData(const std::string& path, const std::string& name,
                                                 const std::string& query)
{
    return extractWith(path, name, query, nullptr);
}

std::shared_ptr<Table> SqliteShared::extractData(const std::string& path, const std::string& name,
                                                 const std::string& query, std::string& message)
{
    return extractWith(path, name, query, &message);
}

// With a message pointer, a query that fails leaves its text there for the caller; with null, a
// refused query is reported instead. A table is returned in both cases, without rows when the file
// is missing or cannot be opened, so callers go on to ask it for columns without a null check.
std::shared_ptr<Table> SqliteShared::extractWith(const std::string& path, const std::string& name,
                                                 const std::string& query, std::string* message)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (message)
        message->clear();
    auto table = Table::instance(name);
    if (!fileExists(path)) {
        if (message)
            *message = "No database file " + path;
        return table;
    }
    sqlite3* db = open(path);
    if (!db) {
        if (message)
            *message = "Cannot open " + path;
        return table;
    }
    extractOn(db, path, query, *table, message);
    close(db);
    return table;
}

// The connection stays open and belongs to the caller, which lets gather_table_read run several
// queries on one. A query that cannot be prepared leaves the table as it was given.
void SqliteShared::extractOn(sqlite3* db, const std::string& path, const std::string& query, Table& table,
                             std::string* message)
{
    int rc = SQLITE_OK;
    bool prepared = false;
    sqlite3_stmt* stmt = prepareRead(db, query, rc, prepared);
    if (!prepared) {
        if (message) {
            *message = sqlite_message(db);
        } else {
            Errors::printLine("SqliteShared::extractData ERROR SQL = " + query);
            Errors::printLine("SqliteShared::extractData ERROR file = " + path);
            report("Cannot prepare query: " + sqlite_message(db), __LINE__);
        }
        return;
    }
    // prepareRead has already stepped to the first row, so its result is handed over with the
    // statement; starting with another step here would lose that row.
    rc = sqlite_read_rows(stmt, rc, table);
    if (message && rc != SQLITE_DONE)
        *message = stmt ? sqlite_message(db) : std::string("The database is busy");
    sqlite3_finalize(stmt);
}

// Copies valueColumn from table to the rows of tableName whose keyColumn has the same value.
// Values are written as doubles, and keys are bound as 64-bit integers. One failing row closes the
// connection without END, which undoes the updates before it; a key without a row in the file
// changes nothing.
void SqliteShared::updateColumn(const std::string& path, std::shared_ptr<Table> table, const std::string& tableName,
                                const std::string& valueColumn, const std::string& keyColumn)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!table || !table->column_exists(keyColumn) || !table->column_exists(valueColumn))
        return;
    if (!namesOk({tableName, valueColumn, keyColumn}, __LINE__))
        return;
    if (!hasColumn(path, tableName, keyColumn))
        return;
    if (!hasColumn(path, tableName, valueColumn)) {
        addColumn(path, tableName, valueColumn, DataType::Float64);
        // addColumn does not say whether it succeeded, so the schema is asked again before the
        // statement is built.
        if (!hasColumn(path, tableName, valueColumn))
            return;
    }
    const size_t cValue = static_cast<size_t>(table->column_index(valueColumn, DataType::Float64));
    const size_t cKey = static_cast<size_t>(table->column_index(keyColumn, DataType::Int64));
    const std::string sql = sqlite_update_sql(tableName, valueColumn, keyColumn);
    sqlite3* db = openWrite(path, 1, "");
    if (!db)
        return;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        report("Failed to execute query " + sql + " error = " + sqlite_message(db), __LINE__);
        sqlite3_finalize(stmt);
        close(db);
        return;
    }
    for (uint64_t r = 0; r < table->row_count(); ++r) {
        sqlite3_bind_double(stmt, 1, table->getDouble(r, cValue));
        sqlite3_bind_int64(stmt, 2, table->getInt64(r, cKey));
        if (stepWhileBusy(stmt, sqlite_limits().statementRepeats) != SQLITE_DONE) {
            report("Failed to execute query " + sql + " error = " + sqlite_message(db), __LINE__);
            sqlite3_finalize(stmt);
            close(db);
            return;
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    endWrite(db, -1, __LINE__);
    close(db);
}

// ---- averages and interpolation input ----------------------------------------------------------

double SqliteShared::computeAverage(const std::string& path, const std::vector<std::string>& tableNames,
                                    const std::string& column, bool skipKilled, double minimum, double maximum,
                                    int32_t& count)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    count = 0;
    if (!fileExists(path))
        return 0;
    return sqlite_average(extractFrom(*this, path), tableNames, column, skipKilled, minimum, maximum, count,
                          {kSource, __LINE__});
}

std::shared_ptr<Interpolator2D> SqliteShared::prepareSpatialInterpolator(const std::string& path,
                                                                         const std::string& x, const std::string& y,
                                                                         const std::string& value,
                                                                         const std::vector<std::string>& tableNames,
                                                                         bool skipKilled)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto interpolator = std::make_shared<Interpolator2D>(500, 100);
    sqlite_add_points(extractFrom(*this, path), *interpolator, x, y, value, tableNames, skipKilled,
                      {kSource, __LINE__});
    return interpolator;
}

// ---- sample coding -----------------------------------------------------------------------------

void SqliteShared::code_trace(const float* samples, int64_t available, int64_t count, int16_t* codes, float& lo,
                              float& hi)
{
    // The range is computed afresh from the finite samples: a cached range can be stale. Both
    // passes run four samples at a time where SSE2 is there; the extremes of finite values do not
    // depend on the order they are met in, and each code is computed as one sample alone would be.
    constexpr float kMax = std::numeric_limits<float>::max();
    // Samples past count are left out; a trace with fewer is filled up below. With null samples
    // gather_row passes 0 as available, so the pointer is not read.
    const int64_t n = std::min(available, count);
    // Start at the opposite ends of the float range, so the first finite sample replaces both. If
    // there is none, m stays above M, which the test further down turns into a range of 0.
    float m = kMax;
    float M = -kMax;
    int64_t i = 0;
#if defined(__SSE2__)
    {
        const __m128 top = _mm_set1_ps(kMax);
        const __m128 bottom = _mm_set1_ps(-kMax);
        __m128 lows = top;
        __m128 highs = bottom;
        for (; i + 4 <= n; i += 4) {
            // NaN fails both comparisons, an infinity one of them.
            const __m128 v = _mm_loadu_ps(samples + i);
            const __m128 finite = _mm_and_ps(_mm_cmpge_ps(v, bottom), _mm_cmple_ps(v, top));
            // A lane that failed the test takes the start value of its own search, which cannot
            // win: for 2, NaN, 5, 1 the low search sees 2, kMax, 5, 1.
            lows = _mm_min_ps(lows, _mm_or_ps(_mm_and_ps(finite, v), _mm_andnot_ps(finite, top)));
            highs = _mm_max_ps(highs, _mm_or_ps(_mm_and_ps(finite, v), _mm_andnot_ps(finite, bottom)));
        }
        float l[4], h[4];
        _mm_storeu_ps(l, lows);
        _mm_storeu_ps(h, highs);
        for (int k = 0; k < 4; ++k) {
            m = std::min(m, l[k]);
            M = std::max(M, h[k]);
        }
    }
#endif
    for (; i < n; ++i) {
        const float v = samples[i];
        if (!std::isfinite(v))
            continue;
        m = std::min(m, v);
        M = std::max(M, v);
    }
    if (n < count) { // missing samples code as 0.0
        m = std::min(m, 0.0f);
        M = std::max(M, 0.0f);
    }
    if (m > M)
        m = M = 0.0f;
    const float width = M - m;
    // The pad keeps the extremes off the end codes. Samples from -1 to 3 have width 4 and pad
    // 0.004, so the stored range is -1.004 to 3.004. A nearly flat trace gets a fixed pad, since a
    // thousandth of its width could be 0.
    const float pad = width < 0.0001f ? 1.0e-7f : width / 1000.0f;
    lo = m - pad;
    hi = M + pad;
    // For a flat trace of large values the pad is lost in rounding: 5000 plus or minus 1.0e-7 is
    // still 5000 as a float. Code 0 then decodes to the middle of the range, 5000 itself, and the
    // division by hi - lo is avoided.
    if (hi == lo) {
        std::fill_n(codes, count, int16_t(0));
        return;
    }
    // Maps lo to -32000 and hi to 32000. For the range -1.004 to 3.004, scale is about 15968.06
    // and offset about -15968.06, so sample 3 gets 31936.13 and is stored as 31936, which decodes
    // to about 2.99999.
    const float scale = 64000.0f / (hi - lo);
    const float offset = 32000.0f - hi * scale;
    if (!std::isfinite(scale) || !std::isfinite(offset)) {
        // A range wider than the float range: every code is without a number, stored as 0.
        std::fill_n(codes, count, int16_t(0));
        return;
    }
    // Every finite sample lies inside [lo, hi], so its code is a bounded number, and the
    // truncating conversion after the clamp equals truncation before it. A sample without a
    // finite value codes as 0.
    i = 0;
#if defined(__SSE2__)
    {
        const __m128 top = _mm_set1_ps(kMax);
        const __m128 bottom = _mm_set1_ps(-kMax);
        const __m128 scales = _mm_set1_ps(scale);
        const __m128 offsets = _mm_set1_ps(offset);
        const __m128 low = _mm_set1_ps(-32000.0f);
        const __m128 high = _mm_set1_ps(32000.0f);
        auto four = [&](const float* p, __m128i& mask) {
            const __m128 v = _mm_loadu_ps(p);
            const __m128 finite = _mm_and_ps(_mm_cmpge_ps(v, bottom), _mm_cmple_ps(v, top));
            // Samples that are not finite become 0 before the product, so no infinity or NaN
            // enters the arithmetic; the mask takes their code out at the end.
            __m128 code = _mm_add_ps(_mm_mul_ps(_mm_and_ps(finite, v), scales), offsets);
            code = _mm_min_ps(_mm_max_ps(code, low), high);
            mask = _mm_castps_si128(finite);
            // Converts by cutting toward zero, as the static_cast in the scalar loop does, so both
            // give the same code.
            return _mm_cvttps_epi32(code);
        };
        for (; i + 8 <= n; i += 8) {
            __m128i mask1, mask2;
            const __m128i first = four(samples + i, mask1);
            const __m128i second = four(samples + i + 4, mask2);
            // Codes lie within ±32000, so the saturating pack keeps them as they are.
            const __m128i packed = _mm_and_si128(_mm_packs_epi32(first, second), _mm_packs_epi32(mask1, mask2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + i), packed);
        }
    }
#endif
    for (; i < n; ++i) {
        const float v = samples[i];
        if (!std::isfinite(v)) {
            codes[i] = 0;
            continue;
        }
        const float code = std::clamp(v * scale + offset, -32000.0f, 32000.0f);
        codes[i] = static_cast<int16_t>(static_cast<int32_t>(code));
    }
    // The code of 0.0 on this range, which includes 0 whenever samples are missing. For samples 10
    // to 20 with some missing, the range starts just below 0, and not near 10, for this.
    const float missing = std::clamp(0.0f * scale + offset, -32000.0f, 32000.0f);
    std::fill(codes + std::max<int64_t>(n, 0), codes + count, static_cast<int16_t>(static_cast<int32_t>(missing)));
}

// The inverse of code_trace: code 0 gives the middle of the range, -32000 and 32000 its ends. As
// coding cuts toward code 0, a decoded value lies nearer the middle than the sample, by less than
// one step of (hi - lo) / 64000 apart from float rounding.
float SqliteShared::decode_sample(int16_t code, float lo, float hi)
{
    // Grouped as the stored format defines it: the product first, then the division; a
    // precomputed step rounds differently in the last bit.
    return static_cast<float>(code) * (hi - lo) / 64000.0f + (hi + lo) / 2.0f;
}

// ---- gathers -----------------------------------------------------------------------------------

std::string SqliteShared::gather_table_sql(const std::string& kind)
{
    // The kind names both the table and its key: Shot gives ShotGather with ShotID. The key is an
    // INTEGER PRIMARY KEY, so it is unique, and a second gather with the same key is refused by
    // the plain INSERT below, not put in place of the first.
    return "CREATE TABLE " + sqlite_quote(kind + "Gather") + "(" + sqlite_quote(kind + "ID") +
           " INTEGER PRIMARY KEY ASC, TraceCount INTEGER, SampleCount INTEGER, SampleInterval FLOAT,"
           " Time0 BLOB, Data BLOB, SampleMax BLOB, SampleMin BLOB, ArrayShotID BLOB, ArrayStationID BLOB)";
}

std::string SqliteShared::gather_insert_sql(const std::string& kind)
{
    // Ten parameters in the order of the names: the key, two counts, the interval and six blobs.
    // gather_row_insert binds by these positions, so the two must change together.
    return "INSERT INTO " + sqlite_quote(kind + "Gather") + " (" + sqlite_quote(kind + "ID") +
           ", TraceCount,SampleCount,SampleInterval,Time0,Data,SampleMax,SampleMin,ArrayShotID,"
           "ArrayStationID) VALUES (?,?,?,?,?,?,?,?,?,?)";
}

void SqliteShared::gather_table_create(const std::string& path, const std::string& kind)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string table = kind + "Gather";
    if (hasTable(path, table))
        return;
    const std::string sql = gather_table_sql(kind);
    Errors::printLine("SqliteShared::gather_table_create " + sql);
    if (runUpdate(path, sql))
        Errors::printLine("SqliteShared::gather_table_create OK " + sql);
    else
        report("SqliteShared::gather_table_create failed ", __LINE__);
}

// Makes the buffer on first use and keeps it for later gathers. reset moves the cursor to 0
// without giving the storage back, ready for new content; without it the cursor still marks how
// much gather_row wrote.
std::shared_ptr<Buffer> SqliteShared::gather_buffer(const std::string& name, bool reset)
{
    auto& buffer = m_gatherBuffers[name];
    if (!buffer)
        buffer = std::make_shared<Buffer>(10);
    if (reset)
        buffer->m_position = 0;
    return buffer;
}

// Shot is tested first, so a gather that passes both tests is stored as a shot gather. An empty
// result means that it cannot be stored as a row, and the callers skip it silently.
std::string SqliteShared::gather_kind(const std::shared_ptr<Gather>& gather)
{
    if (!gather || gather->traceCount() < 1)
        return {};
    if (Tools_Gather::confirSameLPI(gather, "Shot", false))
        return "Shot";
    if (Tools_Gather::confirSameLPI(gather, "Station", false))
        return "Station";
    return {};
}

// Codes a gather into the shared scratch buffers, while row takes the scalars alone.
// gather_row_insert must therefore follow before another gather is coded or read, since that
// rewinds the same buffers. The gather needs at least one trace, which gather_kind has checked.
// Its sample count and interval are those of the first trace, and the others are cut or filled up
// to that count.
bool SqliteShared::gather_row(const std::shared_ptr<Gather>& gather, const std::string& kind, GatherRow& row)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Also changes the gather itself: its shot and station headers get the trace's IDs, which are
    // read from those slots further down.
    gather->copyHeader_Int64("Trace", "ShotID", "Shot", "ShotID");
    gather->copyHeader_Int64("Trace", "StationID", "Station", "StationID");

    row.traceCount = gather->traceCount();
    auto first = gather->getTrace(0, false);
    row.sampleCount = first->m_samples ? static_cast<int64_t>(first->m_samples->length()) : 0;
    row.sampleInterval = first->m_sampleInterval;

    const int32_t keySlot = gather->m_dictionary->index_if_exists("Trace", kind + "ID");
    row.key = keySlot < 0 ? -9999 : first->getHeader_Int32(keySlot);
    if (row.key < 0) {
        Errors::printLine("SqliteShared::gather_table_append index_id " + std::to_string(keySlot));
        Errors::printLine("SqliteShared::gather_table_append id " + std::to_string(row.key));
        return false;
    }

    auto [time0, data, sampleMax, sampleMin, shotIDs, stationIDs] = gatherBlobs(*this);
    const int32_t shotSlot = gather->m_dictionary->index("Shot", "ShotID", DataType::Int64);
    const int32_t stationSlot = gather->m_dictionary->index("Station", "StationID", DataType::Int64);

    std::vector<int16_t> codes(static_cast<size_t>(row.sampleCount));
    bool shortReported = false;
    for (int32_t t = 0; t < row.traceCount; ++t) {
        auto trace = gather->getTrace(t, false);
        const float* samples = trace->m_samples ? trace->m_samples->m_data : nullptr;
        const int64_t available = trace->m_samples ? static_cast<int64_t>(trace->m_samples->length()) : 0;
        if (available < row.sampleCount && !shortReported) {
            // Once per gather: the missing samples are stored as 0.0.
            report("Bad index", __LINE__);
            shortReported = true;
        }
        float lo = 0, hi = 0;
        code_trace(samples, available, row.sampleCount, codes.data(), lo, hi);
        const float t0 = trace->getCurrentTime0();
        const int32_t shotID = trace->getHeader_Int32(shotSlot);
        const int32_t stationID = trace->getHeader_Int32(stationSlot);
        // The six blobs grow in step, so trace t is found at byte 4 * t in five of them and at 2 *
        // t * sampleCount in Data. Three traces of 1000 samples give 12 bytes in each small blob
        // and 6000 in Data.
        putRaw(*time0, &t0, 1);
        putRaw(*sampleMax, &hi, 1);
        putRaw(*sampleMin, &lo, 1);
        putRaw(*shotIDs, &shotID, 1);
        putRaw(*stationIDs, &stationID, 1);
        putRaw(*data, codes.data(), codes.size());
    }
    return true;
}

// Binds what gather_row left in the buffers, whose cursors are the blob lengths. It neither begins
// nor ends a transaction, and leaves the statement reset for the next row: SqliteGatherWriter uses
// one statement for many gathers.
bool SqliteShared::gather_row_insert(sqlite3* db, sqlite3_stmt* stmt, const GatherRow& row)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite3_bind_int(stmt, 1, row.key);
    sqlite3_bind_int(stmt, 2, row.traceCount);
    sqlite3_bind_int(stmt, 3, static_cast<int>(row.sampleCount));
    sqlite3_bind_double(stmt, 4, row.sampleInterval);
    int p = 5;
    // The scratch buffers stay untouched until the step is done: SQLite reads them in place.
    for (const char* name : {"Time0", "Data", "SampleMax", "SampleMin", "ShotID", "StationID"}) {
        const auto& buffer = gather_buffer(name, false);
        sqlite3_bind_blob64(stmt, p++, buffer->m_array, buffer->m_position, SQLITE_STATIC);
    }
    const int rc = sqlite3_step(stmt);
    // The message must be read before the statement is reset.
    const std::string message = rc == SQLITE_DONE ? std::string() : sqlite_message(db);
    sqlite3_reset(stmt);
    // Drops the pointers into the scratch buffers, which may move when they next grow.
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE) {
        report("Cannot insert: " + message, __LINE__);
        return false;
    }
    return true;
}

// Stores one gather on a connection of its own. The table is made first, through another
// connection, since that could not be done once openWrite holds the write lock. If the insert
// fails, for example because the key is already there, closing without END leaves the table as it
// was.
void SqliteShared::gather_table_append(const std::string& path, std::shared_ptr<Gather> gather)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string kind = gather_kind(gather);
    if (kind.empty())
        return;
    gather_table_create(path, kind);
    GatherRow row;
    if (!gather_row(gather, kind, row))
        return;

    sqlite3* db = openWrite(path, 10, "SqliteShared::runUpdate fileName " + path);
    if (!db)
        return;
    sqlite3_stmt* stmt = nullptr;
    if (prepareTwice(db, gather_insert_sql(kind), stmt) != SQLITE_OK) {
        report("Cannot prepare statement: " + sqlite_message(db), __LINE__);
        sqlite3_finalize(stmt);
        close(db);
        return;
    }
    const bool inserted = gather_row_insert(db, stmt, row);
    sqlite3_finalize(stmt);
    if (inserted)
        endWrite(db, 0, __LINE__);
    close(db);
}

std::shared_ptr<Gather> SqliteShared::gather_table_read(const std::string& path, const std::string& kind, int32_t key)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto gather = Gather::instance();
    // Inside a shot gather the traces are told apart by StationID, and inside a station gather by
    // ShotID; the trace rows are joined to the traces on that column.
    const std::string match = kind == "Station" ? "ShotID" : "StationID";
    const std::string keyColumn = kind + "ID";
    const std::string table = kind + "Gather";
    const std::string missingTable =
        "SqliteShared::gather_table_read hasTable ERROR  fileName " + path + " full_table_name " + table;
    if (!fileExists(path)) {
        Errors::printLine(missingTable);
        return gather;
    }
    // The trace rows, the table check and the gather row on one connection: every open reads
    // the file's header and schema again.
    sqlite3* db = open(path);
    if (!db) {
        Errors::printLine(missingTable);
        return gather;
    }
    auto rows = Table::instance("Trace");
    extractOn(db, path, "SELECT * FROM Trace WHERE " + sqlite_quote(keyColumn) + " = " + std::to_string(key), *rows,
              nullptr);
    const std::string sql = "SELECT " + sqlite_quote(keyColumn) +
                            ",TraceCount,SampleCount,SampleInterval,Time0,Data,SampleMax,SampleMin,ArrayShotID,"
                            "ArrayStationID FROM " + sqlite_quote(table) + " WHERE " + sqlite_quote(keyColumn) +
                            " = ?;";
    sqlite3_stmt* stmt = nullptr;
    int rc = prepareTwice(db, sql, stmt);
    if (rc != SQLITE_OK) {
        // Only a failed preparation asks whether the table is there, for the report it gives.
        const std::string message = sqlite_message(db);
        sqlite3_finalize(stmt);
        auto names = Table::instance("Tables");
        extractOn(db, path, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", *names, nullptr);
        close(db);
        if (!sqlite_contains_ignore_case(sqlite_text_column(*names, "name"), table))
            Errors::printLine(missingTable);
        else
            report("Cannot prepare query: " + message, __LINE__);
        return gather;
    }
    sqlite3_bind_int(stmt, 1, key);
    rc = stepTwice(stmt);
    if (rc != SQLITE_ROW) {
        report("Failed to read array: " + sqlite_message(db), __LINE__);
        sqlite3_finalize(stmt);
        close(db);
        return gather;
    }
    const int64_t traces = sqlite3_column_int64(stmt, 1);
    const int64_t samples = sqlite3_column_int64(stmt, 2);
    const float interval = static_cast<float>(sqlite3_column_double(stmt, 3));
    // The blobs go to the kept scratch buffers and the statement is done before the traces are
    // made: the traces then take the memory SQLite's copy of the row held, where they would
    // otherwise grow the heap (and have it given back) on every read.
    auto scratch = gatherBlobs(*this);
    const BlobView time0 = keepBlob(stmt, 4, *scratch.time0);
    const BlobView data = keepBlob(stmt, 5, *scratch.data);
    const BlobView sampleMax = keepBlob(stmt, 6, *scratch.sampleMax);
    const BlobView sampleMin = keepBlob(stmt, 7, *scratch.sampleMin);
    const BlobView shotIDs = keepBlob(stmt, 8, *scratch.shotIDs);
    const BlobView stationIDs = keepBlob(stmt, 9, *scratch.stationIDs);
    sqlite3_finalize(stmt);
    close(db);

    // Counts are checked against the bytes that are there before anything is made from them.
    const uint64_t t = static_cast<uint64_t>(traces);
    // A bad count must stop here, because blobValue and decodeTrace do not check. The limits on
    // both counts come first, so t * 4 cannot wrap. Three traces of 1000 samples need 6000 bytes
    // of Data, and 6000 / 2 / 1000 is 3. With 0 samples the division is skipped. Blobs longer than
    // needed pass.
    const bool countsOk = traces >= 0 && samples >= 0 && traces <= INT32_MAX && samples <= INT32_MAX &&
                          t * 4 <= time0.size && t * 4 <= sampleMax.size && t * 4 <= sampleMin.size &&
                          t * 4 <= shotIDs.size && t * 4 <= stationIDs.size &&
                          (samples == 0 || t <= data.size / 2 / static_cast<uint64_t>(samples));
    if (!countsOk) {
        report("Failed to read array: stored counts exceed the stored values", __LINE__);
        return gather;
    }
    gather->m_sampleCount = static_cast<int32_t>(samples);
    gather->m_sampleInterval = interval;
    const int32_t shotSlot = gather->m_dictionary->index("Trace", "ShotID", DataType::Int64);
    const int32_t stationSlot = gather->m_dictionary->index("Trace", "StationID", DataType::Int64);
    // The gather's own shot and station keys, in the order copyHeader_Int64 would add them, are
    // filled as each trace is read: the same values in one pass.
    const int32_t shotKey = gather->m_dictionary->index("Shot", "ShotID", DataType::Int64);
    const int32_t stationKey = gather->m_dictionary->index("Station", "StationID", DataType::Int64);
    gather->m_traceList.reserve(static_cast<size_t>(t));
    // Each trace is made without samples (the array's least length, as appendTrace makes it for
    // a count of 0) and takes exactly SampleCount decoded values, decoded into storage that is
    // not zero-filled first.
    const uint64_t n = static_cast<uint64_t>(samples);
    for (uint64_t k = 0; k < t; ++k) {
        auto trace = std::make_shared<Trace>(0, 50, gather->m_time0, interval);
        gather->insertTrace(trace);
        trace->m_initialTime0 = blobValue<float>(time0, k);
        trace->m_timeShift = 0;
        trace->m_sampleInterval = interval;
        const int32_t shotID = blobValue<int32_t>(shotIDs, k);
        const int32_t stationID = blobValue<int32_t>(stationIDs, k);
        trace->putHeader_Int64(shotSlot, shotID);
        trace->putHeader_Int64(stationSlot, stationID);
        trace->putHeader_Int64(shotKey, shotID);
        trace->putHeader_Int64(stationKey, stationID);
        if (n == 0)
            continue;
        // Trace k starts after k traces of n codes of 2 bytes. decodeTrace writes all n values, as
        // it must: the storage handed to it has not been cleared.
        decodeTrace(data.bytes + 2 * k * n, n, blobValue<float>(sampleMin, k), blobValue<float>(sampleMax, k),
                    trace->m_samples->storageForOverwrite(n));
    }
    Tools_Gather::add_trace_table_headers(gather, rows, match, false);
    return gather;
}

std::shared_ptr<Gather> SqliteShared::gather_no_seismic(const std::string& path, const std::string& kind, int32_t key)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto gather = Gather::instance();
    auto rows = extractData(path, "Trace",
                            "SELECT * FROM Trace WHERE " + sqlite_quote(kind + "ID") + " = " + std::to_string(key));
    // Trace k takes row k: a gather without samples has no ID headers to match rows on.
    std::vector<int32_t> slots(rows->column_count());
    std::vector<bool> integer(rows->column_count());
    for (size_t c = 0; c < rows->column_count(); ++c) {
        const int32_t type = rows->column_datatype(c);
        // Integer columns are carried as 64-bit integers, since a double holds whole numbers
        // exactly just up to 2^53; the others go through double. The choice is made once per
        // column and kept beside its slot.
        integer[c] = type == DataType::Int32 || type == DataType::Int16 || type == DataType::Int64;
        slots[c] = gather->m_dictionary->index("Trace", rows->column_name(c), integer[c] ? 3 : 6);
    }
    for (uint64_t r = 0; r < rows->row_count(); ++r) {
        auto trace = gather->appendTrace();
        for (size_t c = 0; c < rows->column_count(); ++c) {
            if (integer[c])
                trace->putHeader_Int64(slots[c], rows->getInt64(r, c));
            else
                trace->putHeader_Double(slots[c], rows->getDouble(r, c));
        }
    }
    gather->copyHeader_Int64("Trace", "ShotID", "Shot", "ShotID");
    gather->copyHeader_Int64("Trace", "StationID", "Station", "StationID");
    return gather;
}

// Writes one trace header back to the Trace table for the traces marked PickModified. A databaseID
// of 0 or more limits this to traces whose SqliteID equals it; a negative one sets no such limit.
// If no trace is marked the result is still true, as there was nothing to write. False leaves the
// marks in place for another try.
bool SqliteShared::gather_update_trace_column(const std::string& path, std::shared_ptr<Gather> gather,
                                              const std::string& column, int32_t databaseID)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Cleared before the first return, so rows of an earlier call cannot be written again.
    m_bulkColumn.clear();
    m_bulkValueInt64.clear();
    m_bulkValueDouble.clear();
    m_bulkCounter.clear();
    if (!gather || !gather->m_dictionary->exists("Trace", column) || gather->traceCount() < 1 ||
        !gather->m_dictionary->exists("Trace", "Counter"))
        return false;
    if (databaseID >= 0 && !gather->m_dictionary->exists("Trace", "SqliteID"))
        return false;
    const int32_t valueSlot = gather->m_dictionary->index_if_exists("Trace", column);
    const int32_t counterSlot = gather->m_dictionary->index_if_exists("Trace", "Counter");
    const int32_t idSlot = gather->m_dictionary->index_if_exists("Trace", "SqliteID");
    const int32_t type = gather->m_dictionary->dataType("Trace", column, DataType::Float64);
    const bool doubles = type == DataType::FloatIEEE || type == DataType::FloatIBM || type == DataType::Float64;
    std::vector<std::shared_ptr<Trace>> written;
    for (int32_t t = 0; t < gather->traceCount(); ++t) {
        auto trace = gather->getTrace(t, false);
        if (!trace->flag_get("PickModified", false))
            continue;
        if (databaseID >= 0 && trace->getHeader_Int64(idSlot) != databaseID)
            continue;
        m_bulkColumn.push_back(column);
        // Both forms are kept so that the lists stay parallel; execute_bulk_updates binds the one
        // that fits the column's type.
        m_bulkValueInt64.push_back(trace->getHeader_Int64(valueSlot));
        m_bulkValueDouble.push_back(trace->getHeader_Double(valueSlot));
        m_bulkCounter.push_back(trace->getHeader_Int64(counterSlot));
        written.push_back(trace);
    }
    if (!execute_bulk_updates(path, doubles))
        return false;
    // Only what is in the file loses its mark.
    for (auto& trace : written)
        trace->flag_put("PickModified", false);
    return true;
}

// ---- buffers -----------------------------------------------------------------------------------

void SqliteShared::buffer_table_create(const std::string& path)
{
    if (hasTable(path, "Buffer"))
        return;
    const std::string sql = "CREATE TABLE Buffer (Label TEXT, Data BLOB)";
    Errors::printLine("SqliteShared::buffer_table_create " + sql);
    if (runUpdate(path, sql))
        Errors::printLine("SqliteShared::buffer_table_create OK " + sql);
    else
        report("SqliteShared::buffer_table_create failed ", __LINE__);
}

// Replaces the row of a label by one new row. LIKE ignores the case of ASCII letters, so saving
// Mute also replaces mute. An = test would not find the old row, as the stored label has a zero
// byte more than the one asked for.
void SqliteShared::buffer_save(const std::string& path, const std::string& label, std::shared_ptr<Buffer> buffer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!buffer) {
        report("empty buffer", __LINE__);
        return;
    }
    sqlite3* db = openWrite(path, 10, "SqliteShared::runUpdate fileName " + path);
    if (!db)
        return;
    // The old rows go in the same transaction as the new one, so a failed insert keeps them.
    const std::string deleteSql = "DELETE FROM Buffer WHERE Label LIKE ? ESCAPE '\\'";
    const std::string pattern = likeLiteral(label);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, deleteSql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        report("Failed to execute query " + deleteSql + " error = " + sqlite_message(db), __LINE__);
        sqlite3_finalize(stmt);
        close(db);
        return;
    }
    sqlite3_bind_text(stmt, 1, pattern.data(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    int rc = stepWhileBusy(stmt, -1);
    if (rc != SQLITE_DONE) {
        report("Failed to execute query " + deleteSql + " error = " + sqlite_message(db), __LINE__);
        sqlite3_finalize(stmt);
        close(db);
        return;
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    if (sqlite3_prepare_v2(db, "INSERT INTO Buffer (Label, Data) VALUES (?,?)", -1, &stmt, nullptr) != SQLITE_OK) {
        report("Cannot prepare statement: " + sqlite_message(db), __LINE__);
        sqlite3_finalize(stmt);
        close(db);
        return;
    }
    // The stored label keeps its terminating zero byte, as files written so far hold it.
    sqlite3_bind_text(stmt, 1, label.c_str(), static_cast<int>(label.size() + 1), SQLITE_TRANSIENT);
    // The cursor gives the length: bytes before it are stored and bytes after it are not, so the
    // caller leaves it at the end of the content.
    sqlite3_bind_blob64(stmt, 2, buffer->m_array, buffer->m_position, SQLITE_TRANSIENT);
    rc = stepWhileBusy(stmt, -1);
    if (sqlite3_finalize(stmt) != SQLITE_OK || rc != SQLITE_DONE) {
        report("Failed sqlite3_finalize = " + sqlite_message(db), __LINE__);
        close(db);
        return;
    }
    endWrite(db, 1, __LINE__);
    close(db);
}

// Reads the first row that matches the label. A missing table, a missing row and an empty blob
// give the small default buffer, the last of these without a report.
std::shared_ptr<Buffer> SqliteShared::buffer_read(const std::string& path, const std::string& label)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto result = std::make_shared<Buffer>(10);
    sqlite3* db = open(path);
    if (!db)
        return result;
    const std::string sql = "SELECT Data FROM Buffer WHERE Label LIKE ? ESCAPE '\\'";
    const std::string pattern = likeLiteral(label);
    sqlite3_stmt* stmt = nullptr;
    int rc = prepareTwice(db, sql, stmt);
    if (rc != SQLITE_OK) {
        report("Cannot prepare query: " + sqlite_message(db), __LINE__);
        sqlite3_finalize(stmt);
        close(db);
        return result;
    }
    sqlite3_bind_text(stmt, 1, pattern.data(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    rc = stepTwice(stmt);
    if (rc == SQLITE_ROW) {
        const void* bytes = sqlite3_column_blob(stmt, 0);
        const int length = sqlite3_column_bytes(stmt, 0);
        if (bytes != nullptr && length > 0)
            result = std::make_shared<Buffer>(static_cast<const unsigned char*>(bytes), static_cast<uint64_t>(length));
    } else {
        report("Failed to read array: " + sqlite_message(db), __LINE__);
    }
    sqlite3_finalize(stmt);
    close(db);
    return result;
}

std::vector<std::string> SqliteShared::buffer_entry_list(const std::string& path)
{
    std::vector<std::string> list;
    if (!hasTable(path, "Buffer"))
        return list;
    Errors::printLine("SqliteShared::buffer_entry_list hasTable");
    auto table = extractData(path, "Buffer", "SELECT Label FROM Buffer;");
    if (table->row_count() < 1 || !table->column_exists("Label"))
        return list;
    Errors::printLine("SqliteShared::buffer_entry_list ok");
    const size_t c = static_cast<size_t>(table->column_index("Label", DataType::Text));
    for (uint64_t r = 0; r < table->row_count(); ++r) {
        // The stored label ends with its zero byte; the text is the label before it.
        std::string label = table->getString(r, c);
        const size_t zero = label.find('\0');
        if (zero != std::string::npos)
            label.resize(zero);
        list.push_back(label);
        Errors::printLine("SqliteShared::buffer_entry_list  r " + std::to_string(r) + " s " + label);
    }
    return list;
}

// Times a load of blockCount blocks into the Trace table. The present table is dropped first, so
// this must not be run on a file whose traces are still needed.
void SqliteShared::test_large(const std::string& path, int64_t rowsPerBlock, int32_t blockCount, bool index)
{
    if (rowsPerBlock < 1 || blockCount < 1)
        return;
    runUpdate(path, "DROP TABLE IF EXISTS Trace");
    ElapsedTimer total;
    int64_t j = 0;
    for (int32_t i = 0; i < blockCount; ++i) {
        ElapsedTimer block;
        auto table = Table::instance("Trace");
        const size_t cShot = static_cast<size_t>(table->column_index("ShotID", DataType::Int32));
        const size_t cStation = static_cast<size_t>(table->column_index("StationID", DataType::Int32));
        const size_t cTrace = static_cast<size_t>(table->column_index("TraceID", DataType::Int64));
        const size_t cPick = static_cast<size_t>(table->column_index("Pick_User", DataType::FloatIEEE));
        table->column_index("Pick_Back1", DataType::FloatIEEE);
        table->column_index("Pick_Back2", DataType::FloatIEEE);
        table->column_index("Pick_Back3", DataType::FloatIEEE);
        for (int64_t k = 0; k < rowsPerBlock; ++k, ++j) {
            const uint64_t r = static_cast<uint64_t>(table->row_add());
            // j counts on over the blocks while k starts again. With 1000 rows per block, row 5 of
            // block 2 has j = 2005, so ShotID is 2005 / 1000 + 2 = 4, StationID 5 + 2 = 7 and
            // TraceID 2005.
            table->putInt32(r, cShot, static_cast<int32_t>(j / rowsPerBlock + i));
            table->putInt32(r, cStation, static_cast<int32_t>(j % rowsPerBlock + i));
            table->putInt64(r, cTrace, j);
            table->putFloat(r, cPick, -9999.0f);
        }
        if (i == 0) {
            createTable(path, table, true);
            block.milli("SqliteShared::test_large create");
        } else {
            appendTable(path, table, true);
        }
        if (i == 0 || i % 10 == 0)
            Errors::printLine(" c " + std::to_string(i) + " counter/1000 " + std::to_string(j / 1000) + " " +
                              std::to_string(total.time_milli()));
    }
    total.milli("Total time add");
    // The indexes are built after the load, which is cheaper than keeping them up to date row by
    // row. Dropping the table took its old indexes with it, so the names are free.
    if (index) {
        ElapsedTimer timer;
        createIndex(path, "Trace", "ShotID");
        createIndex(path, "Trace", "StationID");
        createIndex(path, "Trace", "TraceID");
        timer.milli("Total time index");
    }
}

} // namespace Velmora
