#pragma once

// A project folder of the outside firm Brenlow as its reader expects it, written by the tests that
// read or import one: trace header file, big-endian trace rows, and the version's tables.

#include "ProgramLogic/Brenlow_Project.h"
#include "Shared/Geometry/Polygon.h"

#include "BrenlowFiles.h"
#include "Capture.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

// One trace row: shot ID at byte 0, receiver ID at 4, pick at 8 (int or float), 4 spare bytes.
struct BrenlowRow {
    int32_t shot, receiver;
    float pick;
};

// A project folder "<home>/RefractionProjects/<project>" with version "V1".
struct BrenlowFolder {
    TempDir home;
    std::string project;
    std::string P, V;

    explicit BrenlowFolder(const std::string& projectName = "Line7.prj") : project(projectName)
    {
        P = home.str() + "/RefractionProjects/" + project;
        V = P + "/Versions/V1";
        std::filesystem::create_directories(V + "/CSV");
        std::filesystem::create_directories(P + "/TraceTable");
        std::filesystem::create_directories(P + "/Data");
    }

    void traceCsv(const std::string& text) { writeText(P + "/TraceTable/Trace.csv", text); }

    // The header file for rows of the width and count; the pick of the type.
    void header(int64_t rows, const std::string& pickType = "float", int64_t width = 16)
    {
        traceCsv("header,ShotID,int,0\nheader,ReceiverID,int,4\nheader,FBP_User," + pickType +
                 ",8\n\ninfo,Trace," + std::to_string(width) + "," + std::to_string(rows) + "\nother,line\n");
    }

    // The project polygon of the vertices (x0, y0, x1, y1, ...).
    void polygon(const std::vector<double>& xy)
    {
        Bytes bytes;
        put<int32_t>(bytes, Velmora::Polygon::BrenlowMagic);
        put<int32_t>(bytes, 1000);
        put<int32_t>(bytes, static_cast<int32_t>(xy.size() / 2));
        for (double v : xy)
            put<double>(bytes, v);
        writeBytes(P + "/polygon.pt", bytes);
    }

    void rows(const std::vector<BrenlowRow>& list, bool intPick = false)
    {
        Bytes bytes;
        for (const BrenlowRow& r : list) {
            putBig32(bytes, static_cast<uint32_t>(r.shot));
            putBig32(bytes, static_cast<uint32_t>(r.receiver));
            if (intPick)
                putOrdered<int32_t>(bytes, static_cast<int32_t>(r.pick), true);
            else
                putOrdered<float>(bytes, r.pick, true);
            putBig32(bytes, 0xDEADBEEF);
        }
        writeBytes(P + "/TraceTable/Trace.data", bytes);
    }

    std::unique_ptr<Velmora::Brenlow_Project> open(Captured* out = nullptr, const std::string& projectArg = "")
    {
        std::unique_ptr<Velmora::Brenlow_Project> reader;
        const Captured c = capture(
            [&] { reader = std::make_unique<Velmora::Brenlow_Project>(home.str(), projectArg.empty() ? project : projectArg, "V1"); });
        if (out)
            *out = c;
        return reader;
    }
};

} // namespace QuandorTest
