#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;

// The descriptive part every dense array carries: name, note, tag and labels, written after
// the elements of an array record as the base block.
class Array_Base {
public:
    Array_Base();
    ~Array_Base();

    void serialize_base(const std::shared_ptr<Buffer>& buffer);
    // The same block at a buffer's cursor, into a streamed save or into anything else that
    // takes a buffer's put calls.
    template <typename Out>
        requires requires(Out& o) { o.putInt32(0); }
    void serialize_base(Out& out) const
    {
        out.putInt32(BaseVersion);
        out.putStdString(m_name);
        out.putStdString(m_note);
        out.putInt32(m_tag);
        out.putInt32(static_cast<int32_t>(m_labels.size()));
        for (const auto& label : m_labels)
            out.putStdString(label);
    }
    // False when the block is damaged (a label count beyond the bytes left): the base is then
    // back to its defaults and the reading array gives its rejected-record result.
    bool deserialize_base(const std::shared_ptr<Buffer>& buffer);

    static constexpr int32_t BaseVersion = 1000;

    std::string m_name;
    int32_t m_tag = 1;
    std::string m_note;
    std::vector<std::string> m_labels;
};

} // namespace Velmora
