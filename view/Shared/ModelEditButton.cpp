/*
 * Routes both checks through ModelEditSave, with this button as the parent, and turns a false
 * answer into readAgain, so a derived button only has to return when it gets false.
 */
#include "Shared/ModelEditButton.h"

#include "Refraction/Model_Base.h"
#include "Shared/ModelEditSave.h"

namespace Velmora {

ModelEditButton::ModelEditButton(const QString& text, std::shared_ptr<Model_Base> model)
    : QPushButton(text)
    , m_model(std::move(model))
{
}

bool ModelEditButton::current()
{
    if (ModelEditSave::current(this, *m_model))
        return true;
    emit readAgain();
    return false;
}

bool ModelEditButton::saveEdit(const std::function<void()>& change)
{
    if (ModelEditSave::save(this, *m_model, change))
        return true;
    emit readAgain();
    return false;
}

} // namespace Velmora
