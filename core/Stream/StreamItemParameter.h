#pragma once

#include <memory>
#include <string>

namespace Velmora {

// A named parameter of a processing item, for describing items by name. A bare parameter is
// not defined; each kind (SIP_Integer, SIP_Double, SIP_GatherHeader) is.
class StreamItemParameter {
public:
    explicit StreamItemParameter(const std::string& name);
    ~StreamItemParameter();

    std::string m_name;
    bool m_defined = false;
    // Reserved; set by no operation.
    std::shared_ptr<void> m_data1;
    std::shared_ptr<void> m_data2;
};

} // namespace Velmora
