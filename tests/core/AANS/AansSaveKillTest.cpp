// An AANS model's save, and the job's first save of the start model into a new output folder,
// killed at every point: the next opening reads the model wholly as it was or wholly as the save
// made it (arrays, grids, history, description and result columns together), and a new folder
// either does not open as a model or opens whole; a run after the killed one ends whole.

#include "AANS/AANS_Model.h"

#include "AansFixture.h"
#include "TomoSaveKill.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

TomoSaveKind<AANS_Model> aansKind()
{
    return {[](const std::string& folder) {
                return std::make_shared<AANS_Model>(folder, flatTable("Shot", 400), flatTable("Station", 400));
            },
            [](const TempDir& dir, const std::string& folder) {
                return newAans(dir, aansGrid(6, 5), 4, 500, 20, 400, folder);
            },
            "AANS_Residual"};
}

} // namespace

TEST(AansSaveKill, TheNextOpeningReadsTheModelWhollyBeforeOrAfterASaveKilledAtAnyPoint)
{
    expectSaveKilledAnywhereWhollyBeforeOrAfter(aansKind());
}

TEST(AansSaveKill, AFirstOutputSaveKilledAtAnyPointLeavesNoFolderThatOpensAsAModelAndTheRerunEndsWhole)
{
    expectFirstOutputSaveKilledAnywhereLeavesNoModel(aansKind());
}

TEST(AansSaveKill, ASaveThatCannotBeWrittenIsRefusedWithTheReasonAndLeavesTheModel)
{
    expectUnwritableSaveRefused(aansKind());
}
