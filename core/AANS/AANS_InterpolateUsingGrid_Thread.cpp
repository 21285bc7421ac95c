/*
 * Interpolates one Z layer of a model by looking up the arrays it needs and passing them to the
 * layer routine of the VNS models. The caller makes one object per layer, and run() does nothing
 * without a model or grid.
 */
#include "AANS/AANS_InterpolateUsingGrid_Thread.h"

#include "AANS/AANS_Model.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/VNS_InterpolateUsingGrid_Thread.h"

#include <iostream>
#include <mutex>

namespace Velmora {

AANS_InterpolateUsingGrid_Thread::AANS_InterpolateUsingGrid_Thread(int32_t z, AANS_Model* model,
                                                                   const std::string& name,
                                                                   const std::string& interpName, bool,
                                                                   bool setToAverage)
    : m_model(model), m_name(name), m_interpName(interpName), m_setToAverage(setToAverage), m_z(z)
{
}

void AANS_InterpolateUsingGrid_Thread::run()
{
    if (!m_model || !m_model->m_modelGrid)
        return;
    std::shared_ptr<Partial3D_Float> a, count, change, error, method;
    std::shared_ptr<Array_Float_2D> guide;
    std::shared_ptr<Array_Bool_2D> mask;
    {
        // The lock covers the lookups only: threeD_Get() may load or create a missing array and
        // enter it in the model's map, which two layer threads must not do at once. The shared
        // pointers then keep the arrays alive while the layer is worked on without the lock.
        std::lock_guard<std::recursive_mutex> lock(m_model->m_mutex);
        a = m_model->threeD_Get(m_name);
        count = m_model->threeD_Get("Count");
        change = m_model->threeD_Get("Change");
        error = m_model->threeD_Get("Error");
        method = m_model->threeD_Get("InterpolationMethod");
        guide = m_model->grid_get(m_interpName);
        mask = m_model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    }
    const auto r = VNS_InterpolateUsingGrid_Thread::interpolateLayer(
        m_z, m_model->m_modelGrid->m_nodeCountX, m_model->m_modelGrid->m_nodeCountY, *a, *count, *change, *error,
        *method, *guide, *mask, m_setToAverage);
    // One layer reports, so a pass over the model does not log a line per layer.
    if (m_z == 2)
        std::cout << "AANS_InterpolateUsingGrid_Thread::run() " << " z " << m_z << " countValid " << r.countValid
                  << " countBad " << r.bad << " countOK " << r.good << " arrayAverage " << r.mean
                  << " countAverage " << r.countSum / r.countValid << " countMax " << r.countMax << std::endl;
}

} // namespace Velmora
