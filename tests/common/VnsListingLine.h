#pragma once

// One line of the VNS model's text listing as its readers take it: numbers of ten characters with
// three decimals, two blanks apart.

#include <cstdio>
#include <initializer_list>
#include <string>

namespace QuandorTest {

inline std::string vnsListingLine(std::initializer_list<double> values)
{
    std::string line;
    for (double v : values) {
        char text[32];
        std::snprintf(text, sizeof(text), "%10.3f", v);
        line += (line.empty() ? "" : "  ") + std::string(text);
    }
    return line;
}

} // namespace QuandorTest
