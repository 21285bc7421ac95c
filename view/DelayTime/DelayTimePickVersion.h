#pragma once

// The pick version one delay-time model works on: the branch dialog, the analysis dialogs, Pick
// QC and its geometry correction all start at it, and each records what the user chose there.
// It is kept in the model's description file under "PickVersion"; a model saved before the key
// existed starts at the version its last analysis used, else at "Pick_User".

#include <string>
#include <vector>

class QWidget;

namespace Velmora {

class ComboStringList;
class Model_DT;

class DelayTimePickVersion {
public:
    static constexpr const char* Key = "PickVersion";
    static constexpr const char* Fallback = "Pick_User";

    // The version the model's dialogs start at; never writes into the model.
    static std::string current(const Model_DT& model);
    // Records the version the user chose and saves the description when it changed, only over
    // the save the model holds (within an edit's save, as part of it); an empty name records
    // nothing. False when the save was refused: the user is told (above parent), the model keeps
    // the version it had and is to be read again.
    static bool choose(Model_DT& model, const std::string& version, QWidget* parent = nullptr);
    // Selects the model's version in the combo (a version the merge does not hold leaves the
    // combo as it is).
    static void select(ComboStringList* combo, const Model_DT* model);
};

} // namespace Velmora
