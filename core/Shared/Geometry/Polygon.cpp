#include "Shared/Geometry/Polygon.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>

namespace Velmora {

namespace {

const std::string kSource = "Shared/mathgeometry";

// The ray turns by this angle whenever it passes through a vertex.
constexpr double kRayTurn = 3.141588924340958e-5;
// About one full turn: with every direction blocked the last ray is used rather than looping on.
constexpr int64_t kMaxRayTurns = 200000;
constexpr int32_t kBrenlowMinCount = 2;
constexpr int32_t kBrenlowMaxCount = 200;
constexpr uint64_t kBrenlowMinFileBytes = 12;

// A whole token as a finite number, with '.' as the decimal point whatever the process locale.
bool parseNumber(const std::string& token, double& value)
{
    if (token.empty())
        return false;
    char* end = nullptr;
    value = Tools_Strings::strtod_C(token.c_str(), &end);
    return end == token.c_str() + token.size() && std::isfinite(value);
}

// Whether the ray from (px, py) in direction (c, s) crosses the edge (x1, y1)–(x2, y2), end
// points excluded. Kept inline: contains() runs it for every edge of every point tested.
inline bool rayCrossesEdge(double px, double py, double c, double s, double x1, double y1, double x2,
                           double y2)
{
    // The unturned ray is horizontal: an edge wholly above or below it gives t outside (0, 1)
    // (rounding cannot bring the quotient back inside), so the division can be skipped.
    if (s == 0.0 && ((y1 > py && y2 > py) || (y1 < py && y2 < py)))
        return false;
    const double den = s * (x2 - x1) - c * (y2 - y1);
    if (std::fabs(den) < 1e-7)
        return false;
    const double t = ((px - x1) * s - (py - y1) * c) / den;
    if (t <= 0 || t >= 1)
        return false;
    double r = 0;
    if (std::fabs(c) > 0.01)
        r = (t * (x2 - x1) + x1 - px) / c;
    else
        r = (t * (y2 - y1) + y1 - py) / s;
    return r > 0;
}

} // namespace

Polygon::Polygon() = default;

Polygon::Polygon(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    Buffer& b = *buffer;
    const uint64_t end = b.m_arrayLength;
    if (b.getInt32() != Magic) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return;
    }
    if (b.getInt32() != Version) {
        Errors::handle("Bad version", __LINE__, kSource);
        return;
    }
    const int32_t count = b.getInt32();
    if (!record_fits(b, count, 16)) {
        Errors::handle("bad length", __LINE__, kSource);
        return;
    }
    m_vertices.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const double vx = b.getDouble();
        const double vy = b.getDouble();
        add(vx, vy);
    }
    if (record_readPast(b, end))
        Errors::handle("record ends early", __LINE__, kSource);
}

Polygon::~Polygon() = default;

void Polygon::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    Buffer& b = *buffer;
    b.putInt32(Magic);
    b.putInt32(Version);
    b.putInt32(static_cast<int32_t>(m_vertices.size()));
    for (const auto& [vx, vy] : m_vertices) {
        b.putDouble(vx);
        b.putDouble(vy);
    }
}

void Polygon::dropCache()
{
    m_vertexX.reset();
    m_vertexY.reset();
}

void Polygon::add(double x, double y)
{
    m_vertices.emplace_back(x, y);
    dropCache();
}

void Polygon::clear()
{
    m_vertices.clear();
    dropCache();
}

double Polygon::x(int32_t n)
{
    if (n < 0 || n >= size()) {
        Errors::handle("Bad n", 280, kSource);
        return 0.0;
    }
    return m_vertices[static_cast<size_t>(n)].first;
}

double Polygon::y(int32_t n)
{
    if (n < 0 || n >= size()) {
        Errors::handle("Bad n", 290, kSource);
        return 0.0;
    }
    return m_vertices[static_cast<size_t>(n)].second;
}

bool Polygon::contains(double x, double y)
{
    const size_t n = m_vertices.size();
    if (n < 3)
        return false;

    if (!m_vertexX || !m_vertexY) {
        auto vx = Array_Double_1D::instance(n);
        auto vy = Array_Double_1D::instance(n);
        for (size_t i = 0; i < n; ++i) {
            vx->m_data[i] = m_vertices[i].first;
            vy->m_data[i] = m_vertices[i].second;
        }
        vx->computeMinMax();
        vy->computeMinMax();
        m_vertexX = vx;
        m_vertexY = vy;
    }
    m_testX = x;
    m_testY = y;
    const double xMin = m_vertexX->min();
    const double xMax = m_vertexX->max();
    const double yMin = m_vertexY->min();
    const double yMax = m_vertexY->max();
    const double extent = std::max(xMax - xMin, yMax - yMin);

    // One pass finds the nearest vertex (a point on a vertex counts as inside) and whether the
    // unturned ray passes through a vertex.
    const double onRay = 1e-7 * extent;
    double nearest = std::numeric_limits<double>::max();
    bool blocked = false;
    for (const auto& [vx, vy] : m_vertices) {
        nearest = std::min(nearest, std::fabs(x - vx) + std::fabs(y - vy));
        const double g = vx - x;
        if (g > 0 && std::fabs(x + g - vx) + std::fabs(y - vy) < onRay)
            blocked = true;
    }
    if (nearest < 1e-6 * extent)
        return true;

    if (!(xMin < x && x < xMax && yMin < y && y < yMax))
        return false;

    // Turn the ray until no vertex lies on it, so that every crossing is inside an edge.
    m_rayCos = 1.0;
    m_raySin = 0.0;
    for (int64_t turns = 1; blocked && turns <= kMaxRayTurns; ++turns) {
        const double angle = static_cast<double>(turns) * kRayTurn;
        m_rayCos = std::cos(angle);
        m_raySin = std::sin(angle);
        blocked = false;
        for (const auto& [vx, vy] : m_vertices) {
            const double g = (vx - x) * m_rayCos + (vy - y) * m_raySin;
            if (g > 0 && std::fabs(x + g * m_rayCos - vx) + std::fabs(y + g * m_raySin - vy) < onRay) {
                blocked = true;
                break;
            }
        }
    }

    int64_t crossings = 0;
    const auto* v = m_vertices.data();
    for (size_t i = 0; i + 1 < n; ++i) {
        if (rayCrossesEdge(x, y, m_rayCos, m_raySin, v[i].first, v[i].second, v[i + 1].first,
                           v[i + 1].second))
            ++crossings;
    }
    if (rayCrossesEdge(x, y, m_rayCos, m_raySin, v[0].first, v[0].second, v[n - 1].first,
                       v[n - 1].second))
        ++crossings;
    return (crossings % 2) == 1;
}

bool Polygon::edgeCut(double x1, double y1, double x2, double y2)
{
    return rayCrossesEdge(m_testX, m_testY, m_rayCos, m_raySin, x1, y1, x2, y2);
}

void Polygon::readCSV(const std::string& path)
{
    clear();
    std::vector<std::string> lines;
    QuandorFileSystem::singleton().ascii_read(path, lines, false);
    if (lines.size() < 3)
        return;
    for (const std::string& line : lines) {
        std::vector<std::string> tokens;
        Tools_Strings::splitCSV(line, tokens);
        double vx = 0;
        double vy = 0;
        if (tokens.size() == 2 && parseNumber(tokens[0], vx) && parseNumber(tokens[1], vy))
            add(vx, vy);
        else
            std::cout << "Polygon::readCSV BAD TOKENS line " << line << std::endl;
    }
}

bool Polygon::saveCSV(const std::string& path)
{
    std::vector<std::string> lines;
    lines.reserve(m_vertices.size());
    for (const auto& [vx, vy] : m_vertices)
        lines.push_back(Tools_Strings::toStr(vx, 6) + "," + Tools_Strings::toStr(vy, 6));
    return QuandorFileSystem::singleton().ascii_save(path, lines);
}

void Polygon::read_brenlow_file(const std::string& path)
{
    clear();
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (!fs.file_exists(path) || fs.file_length(path) < kBrenlowMinFileBytes)
        return;
    std::shared_ptr<Buffer> buffer = fs.buffer_read_file(path);
    if (!buffer)
        return;
    Buffer& b = *buffer;

    auto readHeader = [&b](int32_t& magic, int32_t& version, int32_t& count) {
        magic = b.getInt32();
        version = b.getInt32();
        count = b.getInt32();
        std::cout << "Polygon::read_brenlow_file " << " magic " << magic << " version " << version
                  << " count " << count << std::endl;
    };

    int32_t magic = 0;
    int32_t version = 0;
    int32_t count = 0;
    b.m_position = 0;
    b.m_swap = false;
    readHeader(magic, version, count);
    if (magic != BrenlowMagic) {
        // Written on a big-endian machine: the same fields byte-reversed.
        b.m_position = 0;
        b.m_swap = true;
        readHeader(magic, version, count);
        if (magic != BrenlowMagic)
            return;
    }
    if (count < kBrenlowMinCount || count > kBrenlowMaxCount)
        return;
    // A file cut short would otherwise read as vertices at (0, 0).
    if (!record_fits(b, count, 16))
        return;
    for (int32_t i = 0; i < count; ++i) {
        const double vx = b.getDouble();
        const double vy = b.getDouble();
        add(vx, vy);
        std::cout << "Polygon::read_brenlow_file " << " n " << i << " x " << vx << " y " << vy
                  << std::endl;
    }
}

} // namespace Velmora
