/*
 * Computes a travel time in closed form and splits a count into about as many blocks as each block
 * holds. The two functions are independent and keep no state; both can print their intermediate
 * values.
 */
#include "Shared/Numerics/Tools_Math.h"

#include "Shared/Base/Errors.h"

#include <cmath>
#include <sstream>

namespace Velmora {

double Tools_Math::travelTime_V0_PlusKZ(double x, double V0, double k, bool verbose)
{
    if (!(V0 > 0)) {
        Errors::handle("travelTime_V0_PlusKZ V0 must be positive", __LINE__, "Shared/tools_math");
        return -9999;
    }
    // Handled apart because the formulas below divide by k.
    if (k == 0)
        return 1000 * x / V0;
    const double xc = x / 2;
    const double zc = -V0 / k;
    const double r = std::hypot(xc, V0 / k);
    const double fac1 = 1;
    const double fac2 = (r + xc) / (r + xc - x);
    // ln(fac2) written as log1p(x / (R - Xc)): the same value without the cancellation that
    // small gradients (R ≫ x) would bring.
    const double t1 = std::log1p(x / (r - xc)) * 1000 / k;
    if (verbose) {
        // The acosh form of the same time as a cross-check, in seconds where t1 is in
        // milliseconds.
        const double t2 = std::acosh(1 + k * k * x * x / (2 * V0 * V0)) / k;
        std::ostringstream line;
        line << "Tools_Math::travelTime_V0_PlusKZ " << " offset " << x << " Xc " << xc << " Zc " << zc << " R " << r
             << " fac1 " << fac1 << " fac2 " << fac2 << " t1 " << t1 << " t2 " << t2;
        Errors::printLine(line.str());
    }
    return t1;
}

std::vector<int> Tools_Math::block_size(int count)
{
    if (count == 1)
        return {1};
    std::vector<int> list;
    if (count < 1) {
        list.push_back(count == 0 ? 0 : -1);
    } else {
        int n = 2;
        // Squared as long long because n * n can pass the int range when count is near its
        // maximum.
        while (static_cast<long long>(n) * n < count)
            ++n;
        if (static_cast<long long>(n) * n == count)
            return std::vector<int>(static_cast<size_t>(n), n);
        // n is now the smallest integer of at least 2 whose square exceeds count.
        list.assign(static_cast<size_t>(n), n - 2);
        // This start is below count, since n(n - 2) is less than (n - 1)². The rest is dealt out
        // one at a time: 7 gives n = 3, {1, 1, 1}, then {3, 2, 2}.
        long long sum = static_cast<long long>(n) * (n - 2);
        for (size_t i = 0; sum < count; i = (i + 1) % list.size(), ++sum)
            ++list[i];
    }
    long long total = 0;
    for (int v : list)
        total += v;
    for (size_t i = 0; i < list.size(); ++i) {
        std::ostringstream line;
        line << "Tools_Math::block_size " << " node_count " << count << " count " << total << " n " << i
             << " list[n] " << list[i];
        Errors::printLine(line.str());
    }
    return list;
}

} // namespace Velmora
