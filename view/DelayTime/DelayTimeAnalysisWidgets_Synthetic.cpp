// The synthetic pick file of the delay-time command bar: first breaks of a flat, optionally
// anisotropic two-layer model on the merge's own geometry, in the shot/trace line layout. Every
// live gather of the merge is read for it: the file is written on a worker, the window greyed
// meanwhile, under a hidden name and put in place whole.

#include "DelayTime/DelayTimeAnalysisWidgets.h"

#include "DelayTime/DelayTimeMath.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "DelayTime/DelayTimeWidget.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/PlainMessage.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Shared/WorkerRun.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

namespace Velmora {

namespace {

// The file's lines from the rows of the table (the merge's shot or station table, by its gather
// sort, or a copy of it), each live row's gather read from the merge; false, with errno, when the
// file cannot be made or written.
bool writeSyntheticLines(Program_Merge& merge, const std::shared_ptr<Table>& table, const std::string& sort,
                         const std::string& path, double v0, double v1, double z1, double azimuth, double percent)
{
    const std::string other = sort == "Station" ? "Shot" : "Station";
    const auto cid = static_cast<uint64_t>(table->column_index(sort + "ID", DataType::Int32));
    const auto cx = static_cast<uint64_t>(table->column_index("Easting", DataType::Int32));
    const auto cy = static_cast<uint64_t>(table->column_index("Northing", DataType::Int32));
    const auto cz = static_cast<uint64_t>(table->column_index("Elevation", DataType::Int32));
    const auto ck = static_cast<uint64_t>(table->column_index("Killed", DataType::Int32));

    std::ofstream out(path, std::ios::trunc);
    if (!out)
        return false;
    DelayTimeMath math;
    auto gather = Gather::instance();
    for (uint64_t i = 0; i < table->row_count() && out; ++i) {
        if (table->getInt32(i, ck) != 0)
            continue;
        const double x = table->getDouble(i, cx), y = table->getDouble(i, cy), z = table->getDouble(i, cz);
        const int32_t id = table->getInt32(i, cid);
        gather->clearTraces();
        merge.gather(gather, id, false, sort);
        out << "shot " << id << " " << x << " " << y << " " << z << " 0 0\n";
        math.computePickTimes(gather, "Predicted", v0, z1, v1, azimuth, percent);
        GatherDictionary& d = *gather->m_dictionary;
        const int32_t sid = d.index(other, other + "ID", DataType::Int32);
        const int32_t sx = d.index(other, "Easting", DataType::Int32);
        const int32_t sy = d.index(other, "Northing", DataType::Int32);
        const int32_t sz = d.index(other, "Elevation", DataType::Int32);
        const int32_t st = d.index("Trace", "Predicted", DataType::Int32);
        for (int t = 0; t < gather->traceCount(); ++t) {
            auto trace = gather->getTrace(t, false);
            out << "trace " << trace->getHeader_Int32(sid) << " " << trace->getHeader_Double(sx) << " "
                << trace->getHeader_Double(sy) << " " << trace->getHeader_Double(sz) << " "
                << trace->getHeader_Double(st) << " \n";
        }
        if (i % 10 == 0)
            std::cout << "DelayTimeAnalysisWidgets::menu_Analysis_SynGLI() " << i << " " << gather->traceCount()
                      << std::endl;
    }
    out.close();
    if (!out) {
        errno = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

// The gather sort of the merge's synthetic file: "Station" or "Shot".
std::string syntheticSort(const Program_Merge& merge) { return merge.m_orderPrimary == "Station" ? "Station" : "Shot"; }

// The lines written beside the file and put in place whole.
bool replaceSynthetic(Program_Merge& merge, const std::shared_ptr<Table>& table, const std::string& path, double v0,
                      double v1, double z1, double azimuth, double percent)
{
    return QuandorFileSystem::singleton()
        .files_replaceWritten({path}, [&](const std::vector<std::string>& hidden) {
            return writeSyntheticLines(merge, table, syntheticSort(merge), hidden[0], v0, v1, z1, azimuth, percent);
        })
        .front();
}

} // namespace

void DelayTimeAnalysisWidgets::menu_Analysis_SynGLI()
{
    Errors::printLine("DelayTimeAnalysisWidgets::menu_Analysis_SynGLI()");
    if (!m_merge)
        return;
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutGroupBox* box = content->addGridLayoutGroupBox("Options", 0, 3, 3);
    QLineEdit* v0Edit = box->addLabelLineEdit("Weathering velocity", "3000", 0, nullptr, nullptr);
    QLineEdit* v1Edit = box->addLabelLineEdit("Refractor #1 velocity", "7000", 1, nullptr, nullptr);
    QLineEdit* zEdit = box->addLabelLineEdit("Refractor #1 elevation", "-300", 2, nullptr, nullptr);
    QLineEdit* azEdit = box->addLabelLineEdit("Refractor #1 fast direction", "45", 3, nullptr, nullptr);
    QLineEdit* pEdit = box->addLabelLineEdit("Refractor #1 anisotropy percent", "2", 4, nullptr, nullptr);
    auto dialog = WidgetDialog::runModal("Synthetic GLI file", content);
    if (!dialog)
        return;
    const double v0 = Tools_Qt::getDoubleLimits(v0Edit, 3000, 500, 10000);
    const double v1 = Tools_Qt::getDoubleLimits(v1Edit, 5000, 500, 15000);
    const double z1 = Tools_Qt::getDoubleLimits(zEdit, 4800, -10000, 20000);
    const double azimuth = Tools_Qt::getDoubleLimits(azEdit, 0, 0, 180);
    const double percent = Tools_Qt::getDoubleLimits(pEdit, 2, 0, 10);
    // The slowest refractor direction must still be faster than the top layer, or the head
    // wave has no real time.
    if (v1 * (1 - percent / 100) <= v0) {
        QMessageBox::critical(this, "Cannot create synthetic", "Refractor velocity must exceed weathering velocity");
        return;
    }

    const std::string path = m_merge->path() + "/synthetic.gli";
    // The rows are copied here, where the merge's tables are edited; the worker reads the gathers
    // and writes the file from the copy. The delay-time window is greyed meanwhile and may be
    // closed (the worker holds the merge and the copy).
    auto table = (syntheticSort(*m_merge) == "Station" ? m_merge->geometry_Station() : m_merge->geometry_Shot())->clone();
    auto written = std::make_shared<bool>(false);
    auto error = std::make_shared<int>(0);
    QPointer<DelayTimeAnalysisWidgets> self(this);
    WorkerRun::start(
        enclosingOr<DelayTimeWidget>(this),
        [merge = m_merge, table, path, v0, v1, z1, azimuth, percent, written, error] {
            *written = replaceSynthetic(*merge, table, path, v0, v1, z1, azimuth, percent);
            *error = errno;
        },
        [self, path, written, error](std::exception_ptr failure) {
            if (!self)
                return;
            if (failure || !*written) {
                const std::string why = failure ? WorkerRun::failureText(failure) : std::strerror(*error ? *error : EIO);
                plainMessage(self, QMessageBox::Critical, "Cannot create synthetic",
                             Utf8::toQt("Cannot write file " + path + ": " + why));
                return;
            }
            plainMessage(self, QMessageBox::Information, "Synthetic GLI file", Utf8::toQt("Wrote " + path));
        });
}

bool DelayTimeAnalysisWidgets::writeSyntheticGLI(Program_Merge& merge, const std::string& path, double v0, double v1,
                                                 double z1, double azimuth, double percent)
{
    auto table = syntheticSort(merge) == "Station" ? merge.geometry_Station() : merge.geometry_Shot();
    return replaceSynthetic(merge, table, path, v0, v1, z1, azimuth, percent);
}

} // namespace Velmora
