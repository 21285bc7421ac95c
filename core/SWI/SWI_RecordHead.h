#pragma once

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"

#include <cstdint>

namespace Velmora {

// The magic and version that open every surface-wave record: true when both are right; a wrong
// magic reports "Bad magic", a wrong version "bad version", under the reader's source path.
inline bool swi_recordHead(Buffer& buffer, int32_t magic, int32_t version, const char* source)
{
    if (buffer.getInt32() != magic) {
        Errors::handle("Bad magic", __LINE__, source);
        return false;
    }
    if (buffer.getInt32() != version) {
        Errors::handle("bad version", __LINE__, source);
        return false;
    }
    return true;
}

} // namespace Velmora
