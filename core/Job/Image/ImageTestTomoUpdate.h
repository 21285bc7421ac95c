#pragma once

// The test inversion of the tomographic test window. Its update operations accumulate nothing
// in this system, so the run ends as failed with that reason and changes no project file.

#include "Job/Job_Base.h"

#include <string>

namespace Velmora {

class ImageTestTomoUpdate : public Job_Base {
public:
    explicit ImageTestTomoUpdate(bool flag = false);
    ~ImageTestTomoUpdate() override;

    void run() override;
    std::string processDescription() override;

    static constexpr const char* NotAvailable =
        "The test tomography update is not available in this version; nothing was computed.";
};

} // namespace Velmora
