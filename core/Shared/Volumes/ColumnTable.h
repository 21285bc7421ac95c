#pragma once

#include <cstddef>
#include <cstdint>

namespace Velmora {

// The n1 x n2 table of column pointers behind the partial volumes: a null pointer is an absent
// column, a present one an array of its own.
class ColumnTable {
public:
    // A table with every column absent. When memory runs out part way, what was made is freed
    // before std::bad_alloc goes on to the caller: a large table that cannot be had must not
    // leave its rows behind.
    template <class T> static T*** create(int32_t n1, int32_t n2)
    {
        T*** table = new T**[static_cast<size_t>(n1)];
        int32_t made = 0;
        try {
            for (; made < n1; ++made)
                table[made] = new T*[static_cast<size_t>(n2)]();
        } catch (...) {
            for (int32_t i = 0; i < made; ++i)
                delete[] table[i];
            delete[] table;
            throw;
        }
        return table;
    }

    // Frees the columns for which owned(column) holds, then the table, and nulls the pointer.
    template <class T, class Owned> static void destroy(T***& table, int32_t n1, int32_t n2, Owned owned)
    {
        if (!table)
            return;
        for (int32_t i = 0; i < n1; ++i) {
            for (int32_t j = 0; j < n2; ++j)
                if (owned(table[i][j]))
                    delete[] table[i][j];
            delete[] table[i];
        }
        delete[] table;
        table = nullptr;
    }

    template <class T> static void destroy(T***& table, int32_t n1, int32_t n2)
    {
        destroy(table, n1, n2, [](const T*) { return true; });
    }
};

} // namespace Velmora
