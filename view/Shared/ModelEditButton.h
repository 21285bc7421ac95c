#pragma once

#include <QPushButton>

#include <functional>
#include <memory>

namespace Velmora {

class Model_Base;

// A tool button of the analysis windows whose menu entries change the window's model (the
// database and statics buttons). Each change is saved as one set, only over the save the model
// holds (ModelEditSave): a model another window or job saved since is not changed, the user is
// told, and readAgain asks the window to read it again.
class ModelEditButton : public QPushButton {
    Q_OBJECT
public:
    std::shared_ptr<Model_Base> m_model;

signals:
    // A change was refused because the model holds another save than its folder, or its save
    // was refused: the window's model is to be read again.
    void readAgain();

protected:
    ModelEditButton(const QString& text, std::shared_ptr<Model_Base> model);

    // Whether the model holds its folder's save; else the user is told and readAgain emitted.
    bool current();
    // The change made and saved as one set over the save the model holds; false, the user told
    // why and readAgain emitted, when it was not (the change is then at most in memory).
    bool saveEdit(const std::function<void()>& change);
};

} // namespace Velmora
