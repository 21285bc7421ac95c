#include "Shared/Project/DPM.h"

#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Uphole/UpholeSurvey.h"

// The project folders' uphole surveys as objects, beside the survey they name.

namespace Velmora {

std::shared_ptr<UpholeSurvey> DPM::uphole_get(const std::string& project, const std::string& survey)
{
    // The survey reports the bad name itself and touches no file.
    if (!QuandorFileSystem::name_valid(survey))
        return std::make_shared<UpholeSurvey>(project, survey);
    const std::string folder = uphole_path(project, survey);
    const std::string file = folder + "/data";
    if (!folder.empty() && QuandorFileSystem::singleton().file_exists(file))
        return std::make_shared<UpholeSurvey>(QuandorFileSystem::singleton().buffer_read_file(file));
    return std::make_shared<UpholeSurvey>(project, survey);
}

std::shared_ptr<UpholeSurvey> QuandorAppData::uphole_get(const std::string& name)
{
    return DPM::uphole_get(m_quandorPath, name);
}

} // namespace Velmora
