#pragma once

// What the tests of the older travel-time solvers share: the figures their printed lines carry.

#include <sstream>
#include <string>
#include <vector>

namespace QuandorTest {

// The number that follows `label` on every printed line that begins with `prefix`, in order.
inline std::vector<double> printedValues(const std::string& out, const std::string& prefix, const std::string& label)
{
    std::vector<double> values;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        const size_t at = line.find(label);
        if (at == std::string::npos)
            continue;
        std::istringstream rest(line.substr(at + label.size()));
        double v = 0;
        if (rest >> v)
            values.push_back(v);
    }
    return values;
}

} // namespace QuandorTest
