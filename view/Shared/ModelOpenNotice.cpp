#include "Shared/ModelOpenNotice.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/ModelEditSave.h"
#include "Shared/Utf8.h"
#include "VNS/TomoVNS.h"

#include <QTimer>

namespace Velmora {

ModelOpenNotice::ModelOpenNotice(std::function<void()> again, QWidget* parent)
    : QLabel(parent)
    , m_again(std::move(again))
{
    // Hidden, so taking no room, until an opening has to wait; a model's name shows as it is.
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    hide();
}

QString ModelOpenNotice::waitingText(const std::string& name, const std::string& folder, bool reading,
                                     bool thisProgram)
{
    return ModelEditSave::heldText(name, folder, reading, "it is read once that has ended", thisProgram);
}

std::shared_ptr<TomoVNS> ModelOpenNotice::vns(Program_Merge& merge, const std::string& name)
{
    // A model that opened is the window's, whatever the opening left for later (the location
    // lists of a folder another run holds are written by a later opening).
    std::shared_ptr<TomoVNS> model;
    std::string refusal;
    read(name, [&](std::string&) { return (model = merge.vns_get(name, false)) != nullptr; }, refusal);
    return model;
}

bool ModelOpenNotice::readWithoutWait(const std::function<bool(std::string&)>& readModel, std::string& refusal,
                                      std::string& held, bool& reading, bool& thisProgram)
{
    // The scope covers the reading only: what the window does after it takes no lock.
    const FolderLock::NoWait noWait(FolderLock::NoWait::WritesToo);
    const bool done = readModel(refusal);
    held = done ? std::string() : noWait.folder();
    reading = noWait.metReader();
    thisProgram = noWait.metThisProgram();
    return done;
}

bool ModelOpenNotice::read(const std::string& name, const std::function<bool(std::string&)>& readModel,
                           std::string& refusal)
{
    std::string folder;
    bool reading = false;
    bool thisProgram = false;
    const bool done = readWithoutWait(readModel, refusal, folder, reading, thisProgram);
    if (done || folder.empty()) {
        drop();
        return done;
    }
    const QString text = waitingText(name, folder, reading, thisProgram);
    if (!m_waiting || this->text() != text) {
        Errors::printLine("ModelOpenNotice: " + Utf8::toStd(text));
        setText(text);
        show();
    }
    m_waiting = true;
    if (m_again && !m_retryPending) {
        m_retryPending = true;
        QTimer::singleShot(RetryMs, this, [this] {
            m_retryPending = false;
            if (m_waiting)
                m_again();
        });
    }
    return false;
}

void ModelOpenNotice::drop()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    clear();
    hide();
}

QString ModelOpenNotice::notice() const
{
    return isHidden() ? QString() : text();
}

} // namespace Velmora
