#pragma once

// "LineA" furnished for the project window's menus and the windows it opens, all through the data
// library: delay-time models "DT1" and "DT2", a "VNS" sub-folder "V1" without model files, a
// vertical-profile collection "P1" in "DT1" with two profiles at known places, an uphole survey
// "U1" under the test's data root, a small LAS file and helpers for menus and the job runner.

#include "JobTestSupport.h"
#include "RefractionTestSupport.h"

#include "DelayTime/Model_DT.h"
#include "Refraction/VerticalProfile_Collection.h"
#include "Refraction/VerticalProfile_Location.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Uphole/UpholeSurvey.h"

#include <QMenu>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace QuandorTest {

struct ProjectWindowFixture {
    // Profile locations of "P1" (easting, northing): 4000 apart, so a click finds one at most.
    static constexpr double P1x = 0, P1y = 0, P2x = 4000, P2y = 0;

    RefractionFixture f;

    explicit ProjectWindowFixture(const std::string& name = "LineA", const std::string& kind = "Shot") : f(name, kind)
    {
        if (!f.ok())
            return;
        f.built.out += capture([&] {
            auto merge = f.merge();
            for (const char* dt : {"DT1", "DT2"})
                makeDelayTimeModel(dt);
            std::filesystem::create_directories(merge->path() + "/VNS/V1");
            writeProfiles(merge->delayTime_path("DT1") + "/VerticalProfiles");
        }).out;
    }

    bool ok() const { return f.ok(); }

    // A delay-time model of the merge on a small grid over the line, saved (it prints: callers
    // capture).
    void makeDelayTimeModel(const std::string& name) const
    {
        auto merge = f.merge();
        const std::string folder = merge->path_sub("DelayTime") + "/" + name;
        std::filesystem::create_directories(folder);
        auto grid = std::make_shared<Velmora::ModelGrid>();
        grid->set(-400, -100, 50, 0, 22, 6);
        Velmora::Model_DT model(folder, name, merge->geometry_Shot(), merge->geometry_Station(), grid);
        model.save_all();
    }
    std::shared_ptr<Velmora::Program_Merge> merge() const { return f.merge(); }

    // Two profiles of 5 samples 10 apart below their tops: velocity 1000 + 100 i at P1, 3000 +
    // 100 i at P2.
    static void writeProfiles(const std::string& folder)
    {
        std::filesystem::create_directories(folder);
        Velmora::VerticalProfile_Collection c("P1", folder + "/P1", 5, 10);
        for (const auto& [x, y, v0] : {std::tuple{P1x, P1y, 1000.0}, std::tuple{P2x, P2y, 3000.0}}) {
            auto p = c.add(x, y, 100);
            auto elevation = p->array_get("Elevation");
            auto velocity = p->array_get("Velocity");
            for (int i = 0; i < 5; ++i) {
                elevation->m_data[i] = float(100 - 10 * i);
                velocity->m_data[i] = float(v0 + 100 * i);
            }
        }
        c.save();
    }

    // An uphole survey "U1" with one depth-interval-velocity location at (x, y).
    void writeUphole(double x, double y) const
    {
        capture([&] {
            Velmora::UpholeSurvey survey(f.root, "U1");
            auto location = survey.add(x, y, 0, "UH1", Velmora::Uphole_Strings::UpholeType_DepthVint);
            location->add_depth_vint(10, 800);
            location->add_depth_vint(30, 1600);
            location->add_depth_vint(60, 2400);
            survey.save();
        });
    }

    // A LAS file with "~V", "~W", "~C" and "~A": depth and sonic, `valid` rows of sonic > 0.
    std::string writeLas(int valid) const
    {
        const std::string path = f.root + "/well.las";
        std::ofstream out(path);
        out << "~VERSION INFORMATION\n VERS.   2.0 : CWLS LOG ASCII STANDARD\n WRAP.   NO : ONE LINE PER DEPTH STEP\n"
            << "~WELL INFORMATION\n STRT.M 10.0 : START DEPTH\n STOP.M 50.0 : STOP DEPTH\n STEP.M 10.0 : STEP\n"
            << " NULL. -999.25 : NULL VALUE\n WELL. W1 : WELL\n"
            << "~CURVE INFORMATION\n DEPT.M : DEPTH\n DT.US/M 00 000 00 00 : SONIC\n"
            << "~A\n";
        for (int i = 0; i < 5; ++i)
            out << (10 + 10 * i) << " " << (i < valid ? 500.0 + 100 * i : -999.25) << "\n";
        return path;
    }
};

// The entry of a menu (or of one of its submenus) with that text; null when none.
inline QAction* menuEntry(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

inline QMenu* subMenu(QMenu* menu, const QString& text)
{
    QAction* a = menuEntry(menu, text);
    return a ? a->menu() : nullptr;
}

// The texts of a menu's entries in order, separators as "—".
inline std::vector<std::string> menuTexts(QMenu* menu)
{
    std::vector<std::string> texts;
    for (QAction* a : menu->actions())
        texts.push_back(a->isSeparator() ? "—" : a->text().toStdString());
    return texts;
}

} // namespace QuandorTest
