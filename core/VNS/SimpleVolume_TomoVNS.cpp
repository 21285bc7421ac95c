#include "Seismic/SimpleVolume.h"

#include "Seismic/SimpleVolumeModel.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include <memory>
#include <string>
#include <utility>

// The import of a VNS model into a volume, beside the model it takes.

namespace Velmora {

namespace {

// The VNS model seen through the import's seam.
class VnsImportModel : public SimpleVolumeModel {
public:
    explicit VnsImportModel(std::shared_ptr<TomoVNS> model) : m_model(std::move(model)) {}
    std::shared_ptr<ModelGrid> modelGrid() override { return m_model->m_modelGrid; }
    std::shared_ptr<Partial3D_Float> threeD_Get(const std::string& name) override { return m_model->threeD_Get(name); }

private:
    std::shared_ptr<TomoVNS> m_model;
};

} // namespace

void SimpleVolume::interpolate(const std::shared_ptr<TomoVNS>& model, const std::string& name, float scalar)
{
    if (!model)
        return;
    interpolate(std::static_pointer_cast<SimpleVolumeModel>(std::make_shared<VnsImportModel>(model)), name, scalar);
}

} // namespace Velmora
