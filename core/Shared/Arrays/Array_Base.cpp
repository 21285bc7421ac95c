#include "Shared/Arrays/Array_Base.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <cstdio>

namespace Velmora {

namespace {
const char* const kSource = "Shared/array_base";
}

Array_Base::Array_Base() = default;
Array_Base::~Array_Base() = default;

void Array_Base::serialize_base(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("buffer = 0", __LINE__, kSource);
        return;
    }
    serialize_base(*buffer);
}

bool Array_Base::deserialize_base(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("buffer = 0", __LINE__, kSource);
        return false;
    }
    m_labels.clear();
    const uint64_t position = buffer->m_position;
    // Reading past the end grows the buffer with zeros, which would read as empty texts.
    const uint64_t end = buffer->m_arrayLength;
    const int32_t version = buffer->getInt32();
    if (version != BaseVersion) {
        std::printf("       Array_Base::deserialize_base  version %d pos %llu buffer->length() %llu\n", version,
                    static_cast<unsigned long long>(position),
                    static_cast<unsigned long long>(buffer->length()));
        std::fflush(stdout);
        // A damaged or foreign record: the array reader rejects it.
        Errors::handle("Unrecognized version", __LINE__, kSource);
        return false;
    }
    m_name = buffer->getStdString();
    m_note = buffer->getStdString();
    m_tag = buffer->getInt32();
    const int32_t count = buffer->getInt32();
    // The block ends every array record: one cut inside it is said, not read as defaults.
    if (record_readPast(*buffer, end)) {
        Errors::handle("record ends early", __LINE__, kSource);
        m_name.clear();
        m_note.clear();
        m_tag = 1;
        return false;
    }
    if (count < 1)
        return true;
    // Each label is a string record of at least 8 bytes.
    if (!record_fits(*buffer, count, 8)) {
        Errors::handle("bad length", __LINE__, kSource);
        m_name.clear();
        m_note.clear();
        m_tag = 1;
        return false;
    }
    m_labels.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        // A damaged label ends the read with one report, not one per remaining label.
        int64_t length = 0;
        if (record_stringField(*buffer, buffer->m_position, length) != RecordField::Fits) {
            Errors::handle("bad label", __LINE__, kSource);
            m_labels.clear();
            return false;
        }
        m_labels.push_back(buffer->getStdString());
    }
    return true;
}

} // namespace Velmora
