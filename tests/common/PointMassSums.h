#pragma once

// NumPy's point-mass sums of a gravity model's cells, apart from the library: at each node, every
// cell within the square radius (in nodes) is a mass of density (g/cm³) × height × node area at
// its centre, observed at the node's elevation, every length times `unit` metres; a cell on the
// observation point adds nothing. Tz, Tx, Ty in mGal; Txx, Tyy, Tzz, Txy, Txz, Tyz in Eötvös.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace QuandorTest {

struct PointMassCells {
    int nx = 0, ny = 0, nz = 0;
    double size = 0; // node spacing, in model units
    // Density, centre elevation and height of node (i, j), layer k.
    std::function<std::array<double, 3>(int i, int j, int k)> at;
    // The observation elevation of node (i, j).
    std::function<double(int i, int j)> elevation;
};

// The nine sums at each node, in the order of the list; false when /usr/bin/python3 or NumPy is
// missing (an answer that does not read is a failure). The cells go through a text file in folder.
inline bool numpyPointMassSums(const std::string& folder, const PointMassCells& c,
                               const std::vector<std::pair<int, int>>& nodes, int radius, double unit,
                               std::vector<std::array<double, 9>>& sums)
{
    const std::string file = folder + "/point-mass-cells.txt";
    {
        std::ofstream out(file);
        out.precision(17);
        out << c.nx << " " << c.ny << " " << c.nz << " " << radius << " " << c.size << " " << unit << "\n";
        for (int i = 0; i < c.nx; ++i)
            for (int j = 0; j < c.ny; ++j) {
                out << c.elevation(i, j);
                for (int k = 0; k < c.nz; ++k)
                    for (const double v : c.at(i, j, k))
                        out << " " << v;
                out << "\n";
            }
        for (const auto& [i, j] : nodes)
            out << "node " << i << " " << j << "\n";
    }
    const std::string script = R"(
import sys
import numpy as np
G = 6.674e-11
lines = open(sys.argv[1]).read().split("\n")
head = lines[0].split()
nx, ny, nz, radius = [int(v) for v in head[:4]]
size, unit = float(head[4]), float(head[5])
rows = np.array([[float(v) for v in lines[1 + k].split()] for k in range(nx * ny)]).reshape(nx, ny, 1 + 3 * nz)
elev = rows[:, :, 0]
cells = rows[:, :, 1:].reshape(nx, ny, nz, 3)
rho, centre, height = cells[..., 0], cells[..., 1], cells[..., 2]
d = size * unit
for line in lines[1 + nx * ny:]:
    if not line.startswith("node"):
        continue
    x, y = [int(v) for v in line.split()[1:]]
    i0, i1 = max(x - radius, 0), min(x + radius, nx - 1)
    j0, j1 = max(y - radius, 0), min(y + radius, ny - 1)
    ii, jj = np.meshgrid(np.arange(i0, i1 + 1), np.arange(j0, j1 + 1), indexing="ij")
    X = ((x - ii) * d)[..., None]
    Y = ((y - jj) * d)[..., None]
    Z = (centre[i0:i1 + 1, j0:j1 + 1, :] - elev[x, y]) * unit
    r2 = X * X + Y * Y + Z * Z
    ok = r2 > 0
    r = np.sqrt(np.where(ok, r2, 1.0))
    Gm = np.where(ok, G * rho[i0:i1 + 1, j0:j1 + 1, :] * 1000.0 * (height[i0:i1 + 1, j0:j1 + 1, :] * unit * d * d), 0.0)
    q1 = Gm / r ** 3
    q5 = Gm / r ** 5
    out = [np.sum(Z * q1) * 1e5, np.sum(X * q1) * 1e5, np.sum(Y * q1) * 1e5,
           np.sum((2 * X * X - Y * Y - Z * Z) * q5) * 1e9, np.sum((2 * Y * Y - X * X - Z * Z) * q5) * 1e9,
           np.sum((2 * Z * Z - X * X - Y * Y) * q5) * 1e9, np.sum(3 * X * Y * q5) * 1e9,
           np.sum(3 * X * Z * q5) * 1e9, np.sum(3 * Y * Z * q5) * 1e9]
    print(" ".join(repr(float(v)) for v in out))
)";
    int status = -1;
    std::istringstream out(runProgram({"/usr/bin/python3", "-c", script, file}, &status));
    if (status != 0)
        return false;
    sums.assign(nodes.size(), {});
    for (auto& node : sums)
        for (double& v : node)
            if (!(out >> v)) {
                ADD_FAILURE() << "NumPy's sums do not read: " << out.str();
                return true;
            }
    return true;
}

} // namespace QuandorTest
