#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;
class RecordStream;

// The descriptive part every dense array carries: name, note, tag and labels, written after
// the elements of an array record as the base block.
class Array_Base {
public:
    Array_Base();
    ~Array_Base();

    void serialize_base(const std::shared_ptr<Buffer>& buffer);
    // The same block at a buffer's cursor or into a streamed save.
    void serialize_base(Buffer& out);
    void serialize_base(RecordStream& out);
    // The bytes of the block serialize_base writes.
    uint64_t baseBytes() const;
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
