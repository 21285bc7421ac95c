#pragma once

// The project window's creation steps for new models, one function per model kind: run the
// new-model dialog, refuse what cannot become a model with a message, create the model and hand
// back its name for the caller to open (empty when nothing was created).

#include <memory>
#include <string>

class QWidget;

namespace Velmora {

class Program_Merge;

class NewModelDialogs {
public:
    static std::string create_delaytime(QWidget* parent, std::shared_ptr<Program_Merge> merge);
};

} // namespace Velmora
