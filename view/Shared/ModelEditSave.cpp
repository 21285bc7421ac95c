#include "Shared/ModelEditSave.h"

#include "Refraction/Model_Base.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/Utf8.h"

#include <QMessageBox>

namespace Velmora {

void ModelEditSave::tell(QWidget* parent, const QString& text, const QString& title)
{
    Errors::printLine("ModelEditSave: " + Utf8::toStd(text));
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ModelEditSave::tellNotReadAgain(QWidget* parent, const std::string& name, const std::string& why)
{
    tell(parent,
         Utf8::toQt("Model " + name + " could not be read again" + (why.empty() ? std::string() : ": " + why) +
                    ".\nThe window keeps showing the model as it was read before."),
         "Reload all data");
}

bool ModelEditSave::readAgain(QWidget* parent, const std::string& name, const std::function<bool(std::string&)>& read)
{
    std::string refusal, held;
    bool reading = false;
    if (ModelOpenNotice::readWithoutWait(read, refusal, held, reading))
        return true;
    if (!held.empty())
        refusal = "it is " + FolderLock::heldBy(held, reading);
    tellNotReadAgain(parent, name, refusal);
    return false;
}

QString ModelEditSave::changedText(const std::string& name)
{
    return Utf8::toQt("The model " + name +
                      " was changed by another window or job since this window read it: the edit is not made; it "
                      "is read again");
}

QString ModelEditSave::notSavedText(const std::string& name, const std::string& reason, bool readAgain)
{
    return Utf8::toQt("The edit of the model " + name + " is not saved: " + reason +
                      (readAgain ? ".\nThe model is read again." : ".\nThe model keeps what it held before the edit."));
}

QString ModelEditSave::importChangedText(const std::string& name)
{
    return Utf8::toQt("The model " + name + " was changed while the import ran: the import is not saved; run it again");
}

QString ModelEditSave::heldText(const std::string& name, const std::string& folder, bool reading,
                                const std::string& then)
{
    return Utf8::toQt("The model " + name + " is " + FolderLock::heldBy(folder, reading) + ": " + then);
}

QString ModelEditSave::importHeldText(const std::string& name, const std::string& folder, bool reading)
{
    return heldText(name, folder, reading, "the import is not made; run it again once that has ended");
}

bool ModelEditSave::current(QWidget* parent, const Model_Base& model)
{
    if (!model.save_changedSince())
        return true;
    tell(parent, changedText(model.m_name));
    return false;
}

bool ModelEditSave::run(QWidget* parent, Model_Base& model, const std::function<void()>& edit, bool readAgain)
{
    // Within an edit already being saved, its saves join that edit's set, committed by it.
    if (model.save_setOpen()) {
        edit();
        return true;
    }
    // Whatever the edit's tools write (arrays, grids, description, history) goes into one set.
    struct Set {
        Model_Base& model;
        ~Set() { model.save_setDrop(); }
    } set{model};
    model.save_setBegin();
    edit();
    std::string reason;
    bool saved = false;
    {
        // A folder held by another run (a job opening the model, a window's read) refuses the
        // save at once rather than stall every window.
        const FolderLock::NoWait noWait(FolderLock::NoWait::WritesToo);
        saved = model.save_setCommit(reason);
    }
    if (saved)
        return true;
    if (readAgain && model.save_refusedChanged()) {
        tell(parent, changedText(model.m_name));
        return false;
    }
    tell(parent, notSavedText(model.m_name, reason, readAgain));
    return false;
}

bool ModelEditSave::save(QWidget* parent, Model_Base& model, const std::function<void()>& edit)
{
    return (model.save_setOpen() || current(parent, model)) && run(parent, model, edit);
}

} // namespace Velmora
