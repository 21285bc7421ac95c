/*
 * Samples a vertical section from the source columns and traces one ray up through it, cell by
 * cell. Construction lays out the connectors, which tie each horizontal step to four source
 * columns, and the segments the ray will fill. The owner sets the source description, then
 * populate blends the columns and marks how far the section is usable, and fire comes last, as it
 * reads those rows and marks. At each step find_next_intersection finds the exit face, and
 * prep_next_x or prep_next_z checks the neighbour cell and refracts the ray into it.
 */
#include "Imaging/Profile_VTI.h"

#include "Imaging/ImagingPrint.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/Grid3D.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

const char* const kSource = "Imaging/profile_vti";
const char* const kVelocity = "Velocity";
const char* const kEpsilon = "VTI_Epsilon";
const char* const kDelta = "VTI_Delta";
constexpr double kHalfPi = 1.570796327;

} // namespace

// The last argument is not used. Sizes below 1 become 1, and a cell size that is not above 0, NaN
// included, becomes 1.0 with a report, since fire divides by it.
Profile_VTI::Profile_VTI(double azimuth, double firstDepth, double cellSize, int32_t nz, int32_t nx,
                         const std::shared_ptr<Grid3D>& grid, bool)
    : m_azimuth(azimuth)
    , m_cellSize(cellSize > 0 ? cellSize : 1.0)
    , m_firstDepth(firstDepth)
    , m_nx(std::max(1, nx))
    , m_nz(std::max(1, nz))
{
    if (!(cellSize > 0))
        Errors::handle("cell size not above 0", __LINE__, kSource);
    compute_connections(azimuth, grid);
    // A ray makes at most nx - 1 steps outwards and nz - 1 steps up, so it needs at most nx + nz -
    // 1 segments: for 100 by 200 cells 600 are made and 299 can be used.
    const size_t count = 2 * (static_cast<size_t>(m_nx) + static_cast<size_t>(m_nz));
    m_segments.reserve(count);
    for (size_t s = 0; s < count; ++s)
        m_segments.push_back(std::make_shared<Profile_VTI_Segment>());
    m_segment = m_segments[0].get();
}

Profile_VTI::~Profile_VTI() = default;

std::shared_ptr<Profile_VTI> Profile_VTI::instance(double azimuth, double firstDepth, double cellSize, int32_t nz,
                                                   int32_t nx, const std::shared_ptr<Grid3D>& grid, bool flag)
{
    return std::make_shared<Profile_VTI>(azimuth, firstDepth, cellSize, nz, nx, grid, flag);
}

void Profile_VTI::compute_connections(double azimuth, const std::shared_ptr<Grid3D>& grid)
{
    m_azimuth = azimuth;
    m_connectors.clear();
    if (!grid)
        Errors::handle("null grid", __LINE__, kSource);
    // Offsets from the section's origin: the transforms' constant terms drop out.
    const double ax = grid ? grid->m_inlinePerX : 0;
    const double ay = grid ? grid->m_inlinePerY : 0;
    const double bx = grid ? grid->m_crosslinePerX : 0;
    const double by = grid ? grid->m_crosslinePerY : 0;
    auto split = [](double d, int32_t& n0, int32_t& n1, double& w0, double& w1) {
        n0 = static_cast<int32_t>(d);
        n1 = d >= 0 ? n0 + 1 : n0 - 1;
        w1 = std::abs(d - n0);
        w0 = 1 - w1;
    };
    for (int32_t i = 0; i < m_nx; ++i) {
        auto c = std::make_shared<Profile_VTI_Connector>();
        c->m_distance = i * m_cellSize;
        c->m_dx = c->m_distance * std::cos(azimuth);
        c->m_dy = c->m_distance * std::sin(azimuth);
        // World offsets times the grid's coefficients give fractional line offsets. Without a grid
        // the coefficients are 0 and every connector sits on the origin bin with weight 1.
        split(ax * c->m_dx + ay * c->m_dy, c->m_i0, c->m_i1, c->m_wi0, c->m_wi1);
        split(bx * c->m_dx + by * c->m_dy, c->m_j0, c->m_j1, c->m_wj0, c->m_wj1);
        m_connectors.push_back(c);
    }
}

std::shared_ptr<Array_Float_2D> Profile_VTI::array_get(const std::string& name)
{
    auto& array = m_arrays[name];
    if (!array)
        array = Array_Float_2D::instance(m_nx, m_nz);
    return array;
}

bool Profile_VTI::array_exists(const std::string& name) const
{
    return m_arrays.count(name) > 0;
}

// Makes any array that is missing, so fire stays free of allocation only after populate has made
// all three.
void Profile_VTI::refreshRows()
{
    m_rowVelocity = array_get(kVelocity)->m_data;
    m_rowEpsilon = array_get(kEpsilon)->m_data;
    m_rowDelta = array_get(kDelta)->m_data;
}

int32_t Profile_VTI::depthCells() const
{
    return std::clamp(m_sourceDepth, 0, m_nz);
}

void Profile_VTI::populate()
{
    for (const char* name : {kVelocity, kEpsilon, kDelta})
        array_get(name)->clear(0.0f);
    refreshRows();
    if (m_verbose)
        imaging_print(" Profile_VTI::populate() 1 ");
    // Cleared first, so that an early return or break leaves no step usable from an earlier
    // location.
    for (auto& c : m_connectors)
        c->m_usable = false;
    m_lastUsable = 0;
    if (!m_coverage || !m_columnsSlowness || !m_columnsDelta || !m_columnsEpsilon)
        return;
    // The rows hold nz cells: a deeper source is sampled over its first nz samples.
    if (m_sourceDepth > m_nz)
        Errors::handle("source depth samples " + std::to_string(m_sourceDepth) + " above the section's "
                           + std::to_string(m_nz),
                       __LINE__, kSource);
    const int32_t depth = depthCells();

    auto toVelocity = [this](int32_t i) {
        float* row = m_rowVelocity[i];
        // Slowness in ms/m becomes m/s: 0.4 gives 2500. Zero, which the cleared cells below the
        // source depth hold, and NaN give 1e10 instead of a division by zero.
        for (int32_t k = 0; k < m_nz; ++k)
            row[k] = row[k] > 1e-7f ? 1000.0f / row[k] : 1e10f;
    };
    for (int32_t i = 0; i < m_nx; ++i) {
        const Profile_VTI_Connector& c = *m_connectors[static_cast<size_t>(i)];
        const bool every = m_verbose && i % 10 == 0;
        if (every)
            imaging_print(" Profile_VTI::populate() x ", i);
        const int32_t il[2] = {m_originInline + c.m_i0, m_originInline + c.m_i1};
        const int32_t xl[2] = {m_originCrossline + c.m_j0, m_originCrossline + c.m_j1};
        bool inside = true;
        for (int32_t n : il)
            inside = inside && n >= 0 && n < m_sourceInlines;
        for (int32_t n : xl)
            inside = inside && n >= 0 && n < m_sourceCrosslines;
        // The usable steps form an unbroken run from the origin, as the ray only moves outwards.
        // Both neighbour lines must lie in the source, even where one has weight 0.
        if (!inside)
            break;
        if (every)
            imaging_print(" Profile_VTI::populate() index ok x ", i);
        // A column the mask covers but the tables lack counts as not covered.
        bool covered = true;
        for (int32_t a : il)
            for (int32_t b : xl)
                covered = covered && m_coverage[a][b] && m_columnsSlowness[a][b] && m_columnsDelta[a][b]
                    && m_columnsEpsilon[a][b];
        if (!covered) {
            toVelocity(i);
            break;
        }
        if (every)
            imaging_print(" Profile_VTI::populate() cover ok x ", i);
        m_connectors[static_cast<size_t>(i)]->m_usable = true;
        m_lastUsable = i;
        // Bilinear weights of the four columns, which add up to 1. Slowness is averaged, not
        // velocity: 0.4 and 0.5 ms/m in equal parts give 0.45, which is 2222 m/s and not the 2250
        // midway between 2500 and 2000.
        const double w[2][2] = {{c.m_wi0 * c.m_wj0, c.m_wi0 * c.m_wj1}, {c.m_wi1 * c.m_wj0, c.m_wi1 * c.m_wj1}};
        auto fill = [&](float*** columns, float* row) {
            for (int32_t k = 0; k < depth; ++k) {
                double v = 0;
                for (int a = 0; a < 2; ++a)
                    for (int b = 0; b < 2; ++b)
                        v += w[a][b] * columns[il[a]][xl[b]][k];
                row[k] = static_cast<float>(v);
            }
        };
        fill(m_columnsSlowness, m_rowVelocity[i]);
        fill(m_columnsEpsilon, m_rowEpsilon[i]);
        fill(m_columnsDelta, m_rowDelta[i]);
        if (every)
            imaging_print(" Profile_VTI::populate() OK x ", i);
        toVelocity(i);
    }
}

// Weak-anisotropy phase velocity for an angle from the vertical: the plain vertical velocity
// straight up, (1 + epsilon) times it along the horizontal. With 3000 m/s, delta 0.1 and epsilon
// 0.2 it is 3225 at 45°.
double Profile_VTI::velocity(int32_t row, int32_t col, double angle)
{
    const double s = std::sin(angle);
    const double c = std::cos(angle);
    const double s2 = s * s;
    return m_rowVelocity[row][col] * (1 + m_rowDelta[row][col] * s2 * c * c + m_rowEpsilon[row][col] * s2 * s2);
}

void Profile_VTI::fire()
{
    m_done = false;
    m_leftSection = false;
    m_outsideDepth = false;
    m_maxStep = 0;
    m_reportedBad = false;
    refreshRows();

    const double b = std::max(1e-5, m_depthOffset + m_firstDepth);
    // Cell k is centred on depth k times the cell size, and z counts upwards from the centre:
    // depth 103 with cells of 10 starts in cell 10 at -3. A depth in or below the last cell starts
    // at that cell's centre.
    const auto c = static_cast<int64_t>(b / m_cellSize + 0.5);
    int32_t startCell = m_nz - 1;
    double localZ = 0;
    if (c < m_nz - 1) {
        startCell = static_cast<int32_t>(c);
        localZ = static_cast<double>(c) * m_cellSize - b;
    }
    m_segmentIndex = 0;
    m_segment = m_segments[0].get();
    Profile_VTI_Segment& s0 = *m_segment;
    s0.m_ix = 0;
    s0.m_iz = startCell;
    s0.m_entryX = 0;
    s0.m_entryZ = localZ;
    s0.m_angle = m_startAngle;
    s0.m_v0 = m_rowVelocity[0][startCell];
    s0.m_delta = m_rowDelta[0][startCell];
    s0.m_epsilon = m_rowEpsilon[0][startCell];
    s0.m_velocity = velocity(0, startCell, m_startAngle);
    m_totalTime = 0;
    m_totalLength = 0;

    while (m_segment->m_iz > 0) {
        // On false the ray has stopped short: m_done stays false and the totals leave out the cell
        // it stopped in.
        if (!find_next_intersection())
            return;
        const Profile_VTI_Segment& done = *m_segment;
        m_totalTime += done.m_time;
        m_totalLength += done.m_length;
        // Each step moves one cell right or up, so the segments made at construction suffice.
        if (static_cast<size_t>(m_segmentIndex) + 1 >= m_segments.size())
            return;
        Profile_VTI_Segment& next = *m_segments[static_cast<size_t>(++m_segmentIndex)];
        // The exit point as seen from the neighbour's centre: the coordinate across the shared
        // face changes sign, the other one stays.
        if (m_exitSide) {
            next.m_ix = done.m_ix + 1;
            next.m_iz = done.m_iz;
            next.m_entryX = -done.m_exitX;
            next.m_entryZ = done.m_exitZ;
        } else {
            next.m_ix = done.m_ix;
            next.m_iz = done.m_iz - 1;
            next.m_entryX = done.m_exitX;
            next.m_entryZ = -done.m_exitZ;
        }
        next.m_angle = m_nextAngle;
        next.m_v0 = m_rowVelocity[next.m_ix][next.m_iz];
        next.m_delta = m_rowDelta[next.m_ix][next.m_iz];
        next.m_epsilon = m_rowEpsilon[next.m_ix][next.m_iz];
        next.m_velocity = velocity(next.m_ix, next.m_iz, m_nextAngle);
        m_maxStep = std::max(m_maxStep, next.m_ix);
        m_segment = &next;
    }
    m_done = true;
}

bool Profile_VTI::find_next_intersection()
{
    Profile_VTI_Segment& s = *m_segment;
    const double h = m_cellSize / 2;
    // Kept off 0 and 90° so that neither quotient below divides by zero, and written back because
    // prep_next_x and prep_next_z refract from it.
    const double a = std::clamp(s.m_angle, 1e-6, kHalfPi - 1e-6);
    s.m_angle = a;
    const double x0 = s.m_entryX;
    const double z0 = s.m_entryZ;
    // Reported once per ray: a per-step report could reach the reporter's limit on one ray.
    if (!m_reportedBad && (x0 > h || z0 > h)) {
        m_reportedBad = true;
        Errors::ok(x0 <= h, "BAD X", __LINE__, kSource);
        Errors::ok(z0 <= h, "BAD Z", __LINE__, kSource);
    }
    m_exitSide = false;
    m_exitTop = false;
    auto leave = [&](double x, double z) {
        s.m_exitX = x;
        s.m_exitZ = z;
        s.m_length = std::sqrt((x - x0) * (x - x0) + (z - z0) * (z - z0));
        s.m_time = s.m_length * 1000 / s.m_velocity;
    };
    // Height at which the ray reaches the outer side face. With h 5, entry (-5, 0) and 45° it is
    // 10, above the cell, so the ray leaves through the top at x 0 after a length of 7.07, which
    // takes 2.83 ms at 2500 m/s.
    const double zs = z0 + (h - x0) * std::cos(a) / std::sin(a);
    if (zs <= h) {
        leave(h, std::min(h - 1e-5, zs));
        m_exitSide = true;
        return prep_next_x();
    }
    const double xt = x0 + (h - z0) * std::sin(a) / std::cos(a);
    if (xt <= h) {
        leave(std::min(h - 1e-5, xt), h);
        m_exitTop = true;
        return prep_next_z();
    }
    Errors::handle("??", __LINE__, kSource);
    return false;
}

bool Profile_VTI::nextCellOk(int32_t ix, int32_t iz)
{
    // The bound on nx comes first because it guards the index. The m_usable test also catches an
    // unusable step 0, which m_lastUsable 0 does not rule out.
    if (ix >= m_nx || ix > m_lastUsable || !m_connectors[static_cast<size_t>(ix)]->m_usable) {
        m_leftSection = true;
        return false;
    }
    if (iz < 0 || iz > depthCells() - 1) {
        m_outsideDepth = true;
        return false;
    }
    return true;
}

bool Profile_VTI::prep_next_x()
{
    const Profile_VTI_Segment& s = *m_segment;
    const int32_t ix = s.m_ix + 1;
    if (!nextCellOk(ix, s.m_iz))
        return false;
    const double a = s.m_angle;
    // Taken at the incoming angle, as the refracted one is not known yet.
    const double vNext = velocity(ix, s.m_iz, a);
    // Snell's law across a vertical face: the angle from the face's normal is 90° − a.
    const double sn = std::sin(kHalfPi - a) * vNext / s.m_velocity;
    // At 45°, going from 2000 into 2400 m/s gives sn 0.849 and a next angle of about 32° from the
    // vertical. Near or past the critical angle the ray goes on almost straight up along the face.
    m_nextAngle = sn > 0.99999 ? 1e-5 : kHalfPi - std::asin(sn);
    m_nextVelocity = velocity(ix, s.m_iz, m_nextAngle);
    return true;
}

bool Profile_VTI::prep_next_z()
{
    const Profile_VTI_Segment& s = *m_segment;
    const int32_t iz = s.m_iz - 1;
    if (!nextCellOk(s.m_ix, iz))
        return false;
    const double a = s.m_angle;
    const double vNext = velocity(s.m_ix, iz, a);
    const double sn = std::sin(a) * vNext / s.m_velocity;
    // Slightly below 90°, as the stored results have it; the clamp of the next crossing makes
    // the difference harmless.
    m_nextAngle = sn > 0.99999 ? 1.570696327 : std::asin(sn);
    m_nextVelocity = velocity(s.m_ix, iz, m_nextAngle);
    return true;
}

uint64_t Profile_VTI::memory() const
{
    // The factors are the sizes of one segment and one connector with 8-byte doubles, and each
    // array cell counts four bytes.
    uint64_t bytes = 300 + 96 * m_segments.size() + 80 * m_connectors.size();
    for (const auto& [name, array] : m_arrays)
        bytes += 4 * static_cast<uint64_t>(array->m_length1) * static_cast<uint64_t>(array->m_length2);
    return bytes;
}

} // namespace Velmora
