#pragma once

// What the tests of the creation dialogs share: fields found by their labels, the box that refuses
// an entry, a press that opens another window, sorted key lists, and a recorder of each start with
// the execution data it would read.

#include "GridFields.h"
#include "ViewTest.h"
#include "ModalSteps.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tools_Qt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

inline QCheckBox* checkBox(QWidget* form, const QString& text)
{
    for (QCheckBox* c : form->findChildren<QCheckBox*>())
        if (c->text() == text)
            return c;
    ADD_FAILURE() << "no check box " << text.toStdString();
    return nullptr;
}

// Records each start of the job runner with the execution data it would read.
struct JobRecorder {
    struct Job {
        QString program;
        QStringList arguments;
        std::shared_ptr<Velmora::DataStore> store;
    };
    JobRecorder()
    {
        Velmora::Tools_Qt::setProcessStarter([this](const QString& program, const QStringList& arguments) {
            const std::string file = Velmora::QuandorAppData::singleton().m_quandorPath + "/execution.data";
            jobs.push_back({program, arguments, Velmora::QuandorFileSystem::singleton().dataStore_read(file)});
            return true;
        });
    }
    ~JobRecorder() { Velmora::Tools_Qt::setProcessStarter({}); }
    std::vector<Job> jobs;
};

inline std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The box that refuses an entry: its title and text.
inline ModalDriver::Action says(const QString& text)
{
    return [text](QWidget* box) { EXPECT_TRUE(ModalDriver::titleOrText(box).contains(text)) << text.toStdString(); };
}

} // namespace QuandorTest
