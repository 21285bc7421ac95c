#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <vector>

namespace Velmora {

// What a heap node keeps of a vertex: the vertex's own `HeapKey` (its time and indices, all the
// solvers read back) when it declares one, else the whole vertex.
template <typename T, typename = void>
struct FibHeapItem {
    using type = T;
};
template <typename T>
struct FibHeapItem<T, std::void_t<typename T::HeapKey>> {
    using type = typename T::HeapKey;
};

// Priority queue of the fast-marching solvers: trial vertices ordered by their `Time`, with
// constant-time insert and decrease-key. The splice positions, the strict comparisons and the
// degree order of consolidation are fixed, because the solvers' results depend on the order in
// which vertices of equal time come out. T needs a double `Time` and a `HeapHandle` member that can
// hold a `FibHeap<T>::FibNode*`; the heap owns its nodes, the caller owns the vertices.
template <typename T>
class FibHeap {
public:
    // The small fields sit right after the item, so that a node with a time and up to three
    // indices fills one 64-byte line; such nodes are aligned to lines, one miss per node visited.
    struct alignas(sizeof(typename FibHeapItem<T>::type) + 40 <= 64 ? 64 : alignof(void*)) FibNode {
        typename FibHeapItem<T>::type Item{};
        int32_t Degree = 0;
        bool Mark = false;
        FibNode* Parent = nullptr;
        FibNode* Left = nullptr;
        FibNode* Right = nullptr;
        FibNode* Child = nullptr;
    };

    int32_t Count = 0;
    FibNode* Min = nullptr;

    FibHeap() = default;
    FibHeap(const FibHeap&) = delete;
    FibHeap& operator=(const FibHeap&) = delete;
    // Every node, in the heap or on the free list, lives in one of the heap's blocks.
    ~FibHeap() = default;

    bool empty() const { return Min == nullptr; }

    // Inserts a copy of the vertex; the vertex (and its copy) then refer to the new node.
    FibNode* insert(T& vertex)
    {
        FibNode* x = allocate();
        vertex.HeapHandle = x;
        assign(x, vertex);
        if (!Min) {
            x->Left = x;
            x->Right = x;
            Min = x;
        } else {
            spliceLeftOf(Min, x);
            if (x->Item.Time < Min->Item.Time)
                Min = x;
        }
        ++Count;
        return x;
    }

    // Removes the node with the smallest time and returns what the node kept of its vertex; an
    // empty heap gives a default item.
    auto extractMin() -> typename FibHeapItem<T>::type
    {
        FibNode* z = Min;
        if (!z)
            return {};
        if (z->Child) {
            // The children's ring goes whole between z's left neighbour and z, in its own order:
            // the ring that splicing them one by one to the left of z would give.
            FibNode* first = z->Child;
            FibNode* last = first->Left;
            FibNode* c = first;
            for (int32_t n = 0; n < z->Degree; ++n) {
                c->Parent = nullptr;
                c = c->Right;
            }
            FibNode* left = z->Left;
            left->Right = first;
            first->Left = left;
            last->Right = z;
            z->Left = last;
            z->Child = nullptr;
        }
        if (z->Right == z) {
            Min = nullptr;
        } else {
            Min = z->Right;
            unlink(z);
            consolidate();
        }
        --Count;
        const auto result = z->Item;
        release(z);
        return result;
    }

    // Lowers a node's time to the vertex's time; a greater time is refused with a message.
    void decreaseKey(FibNode* x, const T& vertex)
    {
        if (!x)
            return;
        if (vertex.Time > x->Item.Time) {
            std::printf("new key is greater than current key\n");
            std::fflush(stdout);
            return;
        }
        assign(x, vertex);
        FibNode* y = x->Parent;
        if (y && y->Item.Time > vertex.Time) {
            cut(x, y);
            FibNode* z = y;
            while (z->Parent) {
                if (!z->Mark) {
                    z->Mark = true;
                    break;
                }
                FibNode* parent = z->Parent;
                cut(z, parent);
                z = parent;
            }
        }
        // Heap order makes a child's new key at least Min's; only a NaN key (a vertex of NaN
        // slowness) can get here with x under a parent, and Min must stay a root.
        if (!x->Parent && Min->Item.Time > vertex.Time)
            Min = x;
    }

    // Frees the ring holding the node and every child ring below it.
    void delete_fibnodes(FibNode* node)
    {
        if (!node)
            return;
        std::vector<FibNode*> ring;
        FibNode* w = node;
        do {
            ring.push_back(w);
            w = w->Left;
        } while (w && w != node);
        for (FibNode* n : ring) {
            if (n->Child)
                delete_fibnodes(n->Child);
            if (n == Min)
                Min = nullptr;
            release(n);
        }
    }

private:
    // The node's copy of the vertex; a whole-vertex copy names its own node.
    static void assign(FibNode* x, const T& vertex)
    {
        if constexpr (std::is_same_v<typename FibHeapItem<T>::type, T>) {
            x->Item = vertex;
            x->Item.HeapHandle = x;
        } else {
            x->Item = typename FibHeapItem<T>::type(vertex);
        }
    }

    // Nodes come from blocks the heap owns and go back to its free list when they leave the
    // heap: one allocation per block instead of one per insert. A node handed out is reset.
    FibNode* allocate()
    {
        if (m_free.empty()) {
            const size_t size = m_blocks.empty() ? 256 : std::min<size_t>(65536, 2 * m_blockSize);
            m_blocks.push_back(std::make_unique<FibNode[]>(size));
            m_blockSize = size;
            for (size_t n = size; n-- > 0;)
                m_free.push_back(&m_blocks.back()[n]);
        }
        FibNode* x = m_free.back();
        m_free.pop_back();
        *x = FibNode();
        return x;
    }

    void release(FibNode* x) { m_free.push_back(x); }

    std::vector<std::unique_ptr<FibNode[]>> m_blocks;
    std::vector<FibNode*> m_free;
    size_t m_blockSize = 0;
    // Consolidation's table by degree, empty between calls.
    std::array<FibNode*, 64> m_table{};

    // Puts x into the ring of `at`, immediately to its left.
    static void spliceLeftOf(FibNode* at, FibNode* x)
    {
        x->Right = at;
        x->Left = at->Left;
        at->Left->Right = x;
        at->Left = x;
    }

    // Puts x into the ring of `at`, immediately to its right.
    static void spliceRightOf(FibNode* at, FibNode* x)
    {
        x->Left = at;
        x->Right = at->Right;
        at->Right->Left = x;
        at->Right = x;
    }

    static void unlink(FibNode* x)
    {
        x->Left->Right = x->Right;
        x->Right->Left = x->Left;
        x->Left = x;
        x->Right = x;
    }

    void cut(FibNode* x, FibNode* y)
    {
        if (x->Right == x)
            y->Child = nullptr;
        else if (y->Child == x)
            y->Child = x->Right;
        unlink(x);
        --y->Degree;
        spliceRightOf(Min, x);
        x->Parent = nullptr;
        x->Mark = false;
    }

    void link(FibNode* y, FibNode* x)
    {
        unlink(y);
        // y alone in its ring becomes x's only child, or goes to the left of x's first child;
        // splicing a lone node to the left of itself leaves it alone, so no branch is needed.
        const uintptr_t none = uintptr_t{0} - static_cast<uintptr_t>(x->Child == nullptr);
        auto* first = reinterpret_cast<FibNode*>(reinterpret_cast<uintptr_t>(x->Child)
                                                 | (reinterpret_cast<uintptr_t>(y) & none));
        spliceLeftOf(first, y);
        x->Child = first;
        y->Parent = x;
        ++x->Degree;
        y->Mark = false;
    }

    // Roots of equal degree are linked through a table by degree, the roots taken in ring order
    // from Min; the table comes out of one call empty, and the trees left go back in degree
    // order. The ring is walked in place: a link only moves a root already taken (or the one in
    // hand) under another, so the roots not yet taken keep their order, and the last of them is
    // known before the walk. A heap of fewer than 2^31 nodes has no degree above 44 (the
    // golden-ratio bound), so the table never needs more than its 64 entries.
    void consolidate()
    {
        FibNode** const table = m_table.data();
        uint64_t occupied = 0; // bit d: table[d] holds a root
        FibNode* const last = Min->Left;
        FibNode* w = Min;
        for (;;) {
            FibNode* const next = w->Right;
            FibNode* x = w;
            auto d = static_cast<unsigned>(x->Degree);
            while (FibNode* y = table[d]) {
                // x and y change places exactly when x's time is greater; done without a branch,
                // as the outcome is a coin toss that the branch predictor keeps losing.
                const uintptr_t swap = uintptr_t{0} - static_cast<uintptr_t>(x->Item.Time > y->Item.Time);
                const uintptr_t flip = (reinterpret_cast<uintptr_t>(x) ^ reinterpret_cast<uintptr_t>(y)) & swap;
                x = reinterpret_cast<FibNode*>(reinterpret_cast<uintptr_t>(x) ^ flip);
                y = reinterpret_cast<FibNode*>(reinterpret_cast<uintptr_t>(y) ^ flip);
                link(y, x);
                table[d] = nullptr;
                occupied &= ~(uint64_t{1} << d);
                ++d;
            }
            table[d] = x;
            occupied |= uint64_t{1} << d;
            if (w == last)
                break;
            w = next;
        }

        // The remaining roots in degree order: Min the first of the least time.
        Min = nullptr;
        for (uint64_t left = occupied; left != 0; left &= left - 1) {
            const auto d = static_cast<size_t>(__builtin_ctzll(left));
            FibNode* x = table[d];
            table[d] = nullptr;
            if (!Min) {
                x->Left = x;
                x->Right = x;
                Min = x;
            } else {
                spliceLeftOf(Min, x);
                Min = x->Item.Time < Min->Item.Time ? x : Min;
            }
        }
    }
};

// The same heap with nodes named by 32-bit indices into one pool, for items that are 32-bit
// indices themselves (a solver's vertices): a node keeps its key, its item and four links in 32
// bytes, two to a cache line, where a FibHeap node of a time and three indices takes a line.
// Every splice, comparison and the degree order of consolidation are FibHeap's, so items come
// out in FibHeap's order, ties included. Nodes that leave the heap are reused first, which keeps
// the live nodes of a moving front together in memory.
class IndexedFibHeap {
public:
    static constexpr uint32_t None = UINT32_MAX;

    struct alignas(32) Node {
        double Time;
        uint32_t Item;
        uint32_t Parent;
        uint32_t Left;
        uint32_t Right;
        uint32_t Child;
        uint8_t Degree;
        bool Mark;
    };

    int32_t Count = 0;
    uint32_t Min = None;

    IndexedFibHeap() = default;
    IndexedFibHeap(const IndexedFibHeap&) = delete;
    IndexedFibHeap& operator=(const IndexedFibHeap&) = delete;

    // Empties the heap; the pool keeps its room.
    void reset()
    {
        m_nodes.clear();
        m_free.clear();
        Count = 0;
        Min = None;
    }

    bool empty() const { return Min == None; }
    const Node& node(uint32_t x) const { return m_nodes[x]; }

    // Inserts an item with its time and returns the item's node.
    uint32_t insert(uint32_t item, double time)
    {
        uint32_t x;
        if (m_free.empty()) {
            x = static_cast<uint32_t>(m_nodes.size());
            m_nodes.emplace_back();
        } else {
            x = m_free.back();
            m_free.pop_back();
        }
        m_nodes[x] = Node{time, item, None, x, x, None, 0, false};
        if (Min == None) {
            Min = x;
        } else {
            spliceLeftOf(Min, x);
            if (time < m_nodes[Min].Time)
                Min = x;
        }
        ++Count;
        return x;
    }

    // Removes the node of least time and returns its item; the heap must not be empty.
    uint32_t extractMin()
    {
        const uint32_t z = Min;
        Node& Z = m_nodes[z];
        if (Z.Child != None) {
            // The children's ring goes whole between z's left neighbour and z, as in FibHeap.
            const uint32_t first = Z.Child;
            const uint32_t last = m_nodes[first].Left;
            uint32_t c = first;
            for (uint32_t n = 0; n < Z.Degree; ++n) {
                m_nodes[c].Parent = None;
                c = m_nodes[c].Right;
            }
            const uint32_t left = Z.Left;
            m_nodes[left].Right = first;
            m_nodes[first].Left = left;
            m_nodes[last].Right = z;
            Z.Left = last;
            Z.Child = None;
        }
        if (Z.Right == z) {
            Min = None;
        } else {
            Min = Z.Right;
            unlink(z);
            consolidate();
        }
        --Count;
        m_free.push_back(z);
        return m_nodes[z].Item;
    }

    // Lowers a node's time; a greater time is refused with FibHeap's message.
    void decreaseKey(uint32_t x, double time)
    {
        Node& X = m_nodes[x];
        if (time > X.Time) {
            std::printf("new key is greater than current key\n");
            std::fflush(stdout);
            return;
        }
        X.Time = time;
        const uint32_t y = parentOf(x);
        if (y != None && m_nodes[y].Time > time) {
            cut(x, y);
            uint32_t z = y;
            for (uint32_t p = parentOf(z); p != None; p = parentOf(z)) {
                if (!m_nodes[z].Mark) {
                    m_nodes[z].Mark = true;
                    break;
                }
                cut(z, p);
                z = p;
            }
        }
        // Only a NaN key can leave x under a parent here (see FibHeap::decreaseKey).
        if (parentOf(x) == None && m_nodes[Min].Time > time)
            Min = x;
    }

private:
    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_free;
    std::vector<uint32_t> m_table;
    std::vector<uint32_t> m_roots;

    uint32_t parentOf(uint32_t x) const { return m_nodes[x].Parent; }

    void spliceLeftOf(uint32_t at, uint32_t x)
    {
        Node& A = m_nodes[at];
        Node& X = m_nodes[x];
        X.Right = at;
        X.Left = A.Left;
        m_nodes[A.Left].Right = x;
        A.Left = x;
    }

    void spliceRightOf(uint32_t at, uint32_t x)
    {
        Node& A = m_nodes[at];
        Node& X = m_nodes[x];
        X.Left = at;
        X.Right = A.Right;
        m_nodes[A.Right].Left = x;
        A.Right = x;
    }

    void unlink(uint32_t x)
    {
        Node& X = m_nodes[x];
        m_nodes[X.Left].Right = X.Right;
        m_nodes[X.Right].Left = X.Left;
        X.Left = x;
        X.Right = x;
    }

    void cut(uint32_t x, uint32_t y)
    {
        Node& X = m_nodes[x];
        Node& Y = m_nodes[y];
        if (X.Right == x)
            Y.Child = None;
        else if (Y.Child == x)
            Y.Child = X.Right;
        unlink(x);
        --Y.Degree;
        spliceRightOf(Min, x);
        X.Parent = None;
        X.Mark = false;
    }

    void link(uint32_t y, uint32_t x)
    {
        unlink(y);
        Node& X = m_nodes[x];
        const uint32_t first = X.Child == None ? y : X.Child;
        spliceLeftOf(first, y);
        X.Child = first;
        m_nodes[y].Parent = x;
        ++X.Degree;
        m_nodes[y].Mark = false;
    }

    void consolidate()
    {
        std::vector<uint32_t>& table = m_table;
        if (table.size() < 64)
            table.resize(64, None);
        std::vector<uint32_t>& roots = m_roots;
        roots.clear();
        uint32_t w = Min;
        do {
            roots.push_back(w);
            w = m_nodes[w].Right;
        } while (w != Min);
        // A link reads the first child of the root that stays on top: those lines are fetched
        // together here rather than one after another as the links come.
        for (uint32_t x : roots)
            if (m_nodes[x].Child != None)
                __builtin_prefetch(&m_nodes[m_nodes[x].Child]);

        size_t top = 0;
        uint64_t occupied = 0;
        for (uint32_t x : roots) {
            size_t d = m_nodes[x].Degree;
            while (d < table.size() && table[d] != None) {
                uint32_t y = table[d];
                // x and y change places exactly when x's time is greater, without a branch.
                const uint32_t swap = uint32_t{0} - static_cast<uint32_t>(m_nodes[x].Time > m_nodes[y].Time);
                const uint32_t flip = (x ^ y) & swap;
                x ^= flip;
                y ^= flip;
                link(y, x);
                table[d] = None;
                occupied &= ~bit(d);
                ++d;
            }
            if (d >= table.size())
                table.resize(d + 1, None);
            table[d] = x;
            occupied |= bit(d);
            top = std::max(top, d + 1);
        }

        Min = None;
        const auto add = [this](uint32_t x) {
            if (Min == None) {
                m_nodes[x].Left = x;
                m_nodes[x].Right = x;
                Min = x;
            } else {
                spliceLeftOf(Min, x);
                Min = m_nodes[x].Time < m_nodes[Min].Time ? x : Min;
            }
        };
        if (top <= 64) {
            for (uint64_t left = occupied; left != 0; left &= left - 1) {
                const auto d = static_cast<size_t>(__builtin_ctzll(left));
                add(table[d]);
                table[d] = None;
            }
            return;
        }
        for (size_t d = 0; d < top; ++d) {
            const uint32_t x = table[d];
            if (x == None)
                continue;
            table[d] = None;
            add(x);
        }
    }

    static uint64_t bit(size_t d) { return d < 64 ? uint64_t{1} << d : 0; }
};

} // namespace Velmora
