/*
 * Computes how the misfit of six gravity gradient components depends on the density of each prism,
 * and updates the densities layer by layer from it. run() fills m_derivative for the layers
 * m_firstLayer to m_lastLayer and totals its magnitude. change() then works from those values, so
 * it must follow run() with the same layer range. It subtracts each layer's mean, steps the
 * interior nodes against the derivative, and regrids and smooths the result into m_density.
 * m_derivative counts layers from m_firstLayer, while the density and derivative volumes use the
 * full layer number.
 */
#include "Job/Gravity/GravityInversion_Derivative.h"

#include "Gravity/GravityModel_Grid.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

namespace Velmora {

namespace {

constexpr double G = 0.06674;

} // namespace

GravityInversion_Derivative::GravityInversion_Derivative() = default;

GravityInversion_Derivative::~GravityInversion_Derivative() = default;

// Only the first component decides; the other five are read at the same nodes without a check of
// their own.
bool GravityInversion_Derivative::valid(int row, int column) const
{
    return m_measured[0] && m_measured[0]->valid(row, column);
}

// Nodes at distance 5 or less from the edge are left out, 6 is in. Without an edge-distance grid
// no node is interior, and change() then has no densities to regrid.
bool GravityInversion_Derivative::interior(int row, int column) const
{
    return valid(row, column) && m_edgeDistance && m_edgeDistance->get(row, column) > 5;
}

// Treats the prism as a point mass at its centre and sums, over the measurement points around it,
// residual times the effect of a unit density. That is the derivative of half the squared misfit,
// with each of the six components counted once.
double GravityInversion_Derivative::compute_derivative(int r, int c, int k)
{
    const int nx = m_density->m_length1;
    const int ny = m_density->m_length2;
    const double unit = m_toMetres;
    const double h = unit * m_nodeSpacing;
    // Height, spacing and depth are scaled by the same factor, so volume and distances are in one
    // length unit.
    const double volume = unit * m_prismHeight->get(r, c, k) * h * h;
    const double z0 = unit * m_prismCenterZ->get(r, c, k);
    double sum = 0;
    // The window is a square of m_radius nodes to each side, cut at the grid's edges: r = 2 with
    // radius 5 covers rows 0 to 7.
    for (int i = std::max(r - m_radius, 0); i <= std::min(r + m_radius, nx - 1); ++i)
        for (int j = std::max(c - m_radius, 0); j <= std::min(c + m_radius, ny - 1); ++j) {
            if (!valid(i, j))
                continue;
            const double dx = (i - r) * h;
            const double dy = (j - c) * h;
            const double dz = unit * m_acquisitionElevation->m_values->get(i, j) - z0;
            const double r2 = dx * dx + dy * dy + dz * dz;
            // A measurement point at the prism's centre has no defined term.
            if (!(r2 > 0))
                continue;
            // The divisor is the fifth power of the distance, written without pow: r2 = 4 gives 4
            // * 4 * 2 = 32 = 2^5.
            const double u = G * volume / (r2 * r2 * std::sqrt(r2));
            double delta[6];
            // Computed minus measured, so a positive residual means the model gives too much. The
            // factors below fix the component order as xx, xy, xz, yy, yz, zz.
            for (int n = 0; n < 6; ++n)
                delta[n] = m_computed[static_cast<size_t>(n)]->m_values->get(i, j) -
                           m_measured[static_cast<size_t>(n)]->m_values->get(i, j);
            const double xx = dx * dx, yy = dy * dy, zz = dz * dz;
            // For a point straight above the prism, dx and dy are 0: the cross terms vanish, and
            // the diagonal factors become -zz, -zz and 2 * zz, which sum to zero as gradient
            // components must outside the mass.
            sum += u * ((2 * xx - yy - zz) * delta[0] + (2 * yy - xx - zz) * delta[3] +
                        (2 * zz - xx - yy) * delta[5] + 3 * dx * dy * delta[1] + 3 * dy * dz * delta[4] +
                        3 * dx * dz * delta[2]);
        }
    return sum;
}

void GravityInversion_Derivative::run()
{
    // Reset before the early return, so a call without arrays leaves zero totals and not those of
    // the previous call.
    m_absSum = 0;
    m_count = 0;
    if (!m_derivative || !m_density)
        return;
    // Nodes without a measurement are skipped below and keep this 0.
    m_derivative->clear(0.0);
    const int nx = m_density->m_length1;
    const int ny = m_density->m_length2;
    for (int k = m_firstLayer; k <= m_lastLayer; ++k)
        for (int r = 0; r < nx; ++r)
            for (int c = 0; c < ny; ++c) {
                if (!valid(r, c))
                    continue;
                const double d = compute_derivative(r, c, k);
                // Stored by local layer: with m_firstLayer = 10, layer 12 goes to index 2. The
                // array therefore needs one layer for each layer of the range.
                m_derivative->put(r, c, k - m_firstLayer, d);
                m_count += 1;
                m_absSum += std::fabs(d);
            }
}

// Turns the stored derivatives into new densities. Layers above m_maxLayer are left as they are,
// even when the range reaches past it.
void GravityInversion_Derivative::change()
{
    if (!m_derivative || !m_density || m_firstLayer > m_lastLayer || m_firstLayer > m_maxLayer)
        return;
    const int nx = m_density->m_length1;
    const int ny = m_density->m_length2;
    for (int k = m_firstLayer; k <= m_lastLayer && k <= m_maxLayer; ++k) {
        const int local = k - m_firstLayer;
        // 1. Mean derivative of the interior nodes; the others are set to 0.
        double sum = 0;
        double count = 0;
        for (int r = 0; r < nx; ++r)
            for (int c = 0; c < ny; ++c) {
                if (interior(r, c)) {
                    sum += m_derivative->get(r, c, local);
                    count += 1;
                } else {
                    m_derivative->put(r, c, local, 0.0);
                }
            }
        // The small term avoids 0 / 0: a layer without interior nodes gets a mean of 0.
        const double mean = sum / (1e-10 + count);

        // 2. New densities of the interior nodes, clamped, into the regridding.
        Interpolator_EmptyGrid grid(nx, ny);
        for (int r = 0; r < nx; ++r)
            for (int c = 0; c < ny; ++c) {
                if (!interior(r, c)) {
                    m_derivativeVolume->put(r, c, k, 0.0f);
                    continue;
                }
                // Without its mean the derivative only shifts density within the layer: values 2
                // and 4 become -1 and +1, so one node gets denser and the other lighter.
                const double e = m_derivative->get(r, c, local) - mean;
                m_derivativeVolume->put(r, c, k, static_cast<float>(e));
                const double rho = m_density->get(r, c, k);
                // The step is proportional to the density itself. With rho = 2.0 and a scalar of
                // 0.1, e = 1 gives 1.8 and e = -1 gives 2.2; e = 3 would give 1.4 and is held at
                // 1.6.
                const double updated = std::clamp(rho - e * m_changeScalar * rho, 1.6, 3.0);
                grid.add(r, c, static_cast<float>(updated), 1.0f);
            }

        // 3.–4. The filled, smoothed layer into the volume.
        auto layer = grid.finish(30, false);
        // Without a regridded layer the old densities stay, although the derivative volume already
        // has the new values.
        if (!layer)
            continue;
        layer->smooth(1);
        double lsum = 0, lcount = 0, lmin = 10000000, lmax = 0;
        for (int r = 0; r < nx; ++r)
            for (int c = 0; c < ny; ++c) {
                const float v = layer->get(r, c);
                // Every node is overwritten, the edge nodes too, with values filled in from the
                // interior. The interior nodes get the smoothed value, not the exact one computed
                // above.
                m_density->put(r, c, k, v);
                lsum += v;
                lcount += 1;
                lmin = std::min(lmin, static_cast<double>(v));
                lmax = std::max(lmax, static_cast<double>(v));
            }
        if (k <= 4) {
            // One whole line per layer: the workers print at the same time.
            std::ostringstream line;
            line.imbue(std::locale::classic());
            line << "GravityInversion_Derivative::change() " << " iz " << k << " average " << mean << " averaged "
                 << lsum / (1e-10 + lcount) << " min " << lmin << " max " << lmax << " count " << lcount;
            Errors::printLine(line.str());
        }
    }
}

} // namespace Velmora
