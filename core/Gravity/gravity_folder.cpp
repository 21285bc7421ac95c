/*
 * Builds the history lines and layer labels of a gravity model and checks the heads and strings of
 * its binary records before they are used. The readers test how many bytes are left, then read at
 * the buffer's cursor; apart from gravity_nextIs, which just looks ahead, they report a failed
 * check with the caller's source and return false. They do not put the cursor back after a
 * failure, so a caller has to stop there, as gravity_listRead does.
 */
#include "Gravity/gravity_folder.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/date_time.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace Velmora {

void gravity_historyAdd(std::vector<std::string>& history, const std::string& text, bool withDate, bool blankLineFirst)
{
    if (blankLineFirst)
        history.push_back(" ");
    if (withDate)
        history.push_back(date_time());
    history.push_back(text);
}

void gravity_historyBlock(std::vector<std::string>& history, const std::string& title)
{
    const std::string rule(73, '=');
    history.insert(history.end(), {" ", rule, title, date_time(), rule, " "});
}

std::vector<std::string> gravity_historyRead(const std::string& path)
{
    std::vector<std::string> lines;
    auto& fs = QuandorFileSystem::singleton();
    if (fs.file_exists(path))
        fs.ascii_read(path, lines, false);
    return lines;
}

namespace {

// Bounds of -12.7 and 30.9 print as "-12 to 30"; an empty layer prints 2147483647 to -2147483648.
std::string layerLabel(const char* kind, int layer, double low, double high)
{
    // Clamped to the int range: an empty layer keeps its ±1e20 starts.
    const auto truncated = [](double v) { return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0)); };
    char text[200];
    std::snprintf(text, sizeof text, "Layer %d, %s range %d to %d", layer, kind, truncated(low), truncated(high));
    return text;
}

} // namespace

void GravityLayerRange::add(double centre, double depth)
{
    // The starts are inverted (low above high), so the first cell sets both bounds.
    zmin = std::min(zmin, centre);
    zmax = std::max(zmax, centre);
    dmin = std::min(dmin, depth);
    dmax = std::max(dmax, depth);
}

void GravityLayerRange::label(int layer, std::vector<std::string>& zLabels, std::vector<std::string>& depthLabels) const
{
    zLabels.push_back(layerLabel("Z", layer, zmin, zmax));
    depthLabels.push_back(layerLabel("Depth", layer, dmin, dmax));
}

bool gravity_readHead(Buffer& buffer, int magic, int version, const char* source)
{
    // The size test covers magic and version together and must come first; a record too short for
    // both is also reported as "bad magic".
    if (record_bytesLeft(buffer) < 8 || buffer.getInt32() != magic) {
        Errors::handle("bad magic", __LINE__, source);
        return false;
    }
    if (buffer.getInt32() != version) {
        Errors::handle("bad version", __LINE__, source);
        return false;
    }
    return true;
}

bool gravity_readString(Buffer& buffer, std::string& text, const char* what, const char* source)
{
    int64_t length = 0;
    if (record_stringField(buffer, buffer.m_position, length) != RecordField::Fits) {
        Errors::handle(what, __LINE__, source);
        return false;
    }
    text = buffer.getStdString();
    return true;
}

bool gravity_nextIs(Buffer& buffer, int magic)
{
    return record_bytesLeft(buffer) >= 12 && buffer.getInt32(buffer.m_position) == magic;
}

bool gravity_readListHead(Buffer& buffer, int magic, int version, int& count, const char* source)
{
    count = 0;
    // Twelve bytes are magic, version and count, so the count read after the head is covered too.
    if (record_bytesLeft(buffer) < 12) {
        Errors::handle("bad magic", __LINE__, source);
        return false;
    }
    if (!gravity_readHead(buffer, magic, version, source))
        return false;
    // A count of 3 needs 48 bytes left, which stops a damaged count from driving the caller's
    // loop. Use count only after a true return.
    count = buffer.getInt32();
    // Every entry holds at least a key header and a record header.
    if (!record_fits(buffer, count, 16)) {
        Errors::handle("bad count", __LINE__, source);
        return false;
    }
    return true;
}

} // namespace Velmora
