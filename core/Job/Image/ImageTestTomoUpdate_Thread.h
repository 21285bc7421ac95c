#pragma once

// A worker of the trial image-domain VTI tomography: for a range of common-image gathers it
// measures the residual moveout at the stack's preliminary picks, fires rays through a VTI
// profile pair from every usable pick and collects per-pick statistics for the workspace's
// update operations. Whoever creates it fills its inputs; it writes no file.

#include "Job/Job_Base.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Image_Gather_Manager;
class Image_Math;
class Image_Stack_Manager;
class Image_Tomography_VTI;
class Project_Image;
class StreamItemSequence;

class ImageTestTomoUpdate_Thread : public Job_Base {
public:
    explicit ImageTestTomoUpdate_Thread(bool flag = false);
    ~ImageTestTomoUpdate_Thread() override;

    void run() override;
    std::string processDescription() override;

    // Thread number 0 reports progress and may raise the first-ray flag; thread 2 prints its first rays.
    int32_t m_threadNumber = 0;
    uint64_t m_firstGather = 0;
    uint64_t m_gatherCount = 0;
    uint64_t m_gatherStep = 1;
    std::shared_ptr<StreamItemSequence> m_sequence;
    std::shared_ptr<Project_Image> m_project;
    std::shared_ptr<Image_Tomography_VTI> m_tomography;
    std::shared_ptr<Image_Stack_Manager> m_stack;
    std::shared_ptr<Image_Gather_Manager> m_gathers;
    double m_minPick = 0;
    double m_maxPick = 0;
    double m_pickOrigin = 0;
    double m_pickInterval = 1;
    double m_profileFirst = 0;
    double m_profileSecond = 1;
    double m_minAngle = 0;
    double m_maxAngle = 0;
    int32_t m_window = 17;
    int32_t m_maxShift = 5;

    uint64_t m_picksUsed = 0;
    uint64_t m_raysFired = 0;
    std::shared_ptr<Image_Math> m_math;
};

} // namespace Velmora
