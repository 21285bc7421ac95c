#pragma once

#include <exception>
#include <string>

namespace Velmora {

// What a process says when it ends on an uncaught exception (a terminate handler): the
// exception's own text where it has one.
inline std::string currentExceptionText()
{
    std::string reason = "terminate called";
    if (std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            reason = std::string("exception: ") + e.what();
        } catch (...) {
            reason = "unknown exception";
        }
    }
    return reason;
}

} // namespace Velmora
