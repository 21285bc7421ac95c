#include "Shared/Base/DraftInstall.h"

#include <gtest/gtest.h>

using namespace Velmora;

namespace {

using Items = std::map<std::string, std::shared_ptr<int>>;

std::shared_ptr<int> item(int value) { return std::make_shared<int>(value); }

// The values a map holds, by name, so that a case can say what the model ends with.
std::map<std::string, int> values(const Items& items)
{
    std::map<std::string, int> out;
    for (const auto& [name, held] : items)
        out[name] = *held;
    return out;
}

} // namespace

// A model and a worker's copy of it made from the same entries; the copy replaces, adds and
// removes, and meanwhile the model itself takes another change (what another window installed).
TEST(DraftInstall, TheCopysChangesGoInAndAChangeInstalledMeanwhileStays)
{
    const auto kept = item(1), replaced = item(2), removed = item(3), removedButChanged = item(4),
               leftButChanged = item(5);
    Items model{{"kept", kept}, {"replaced", replaced}, {"removed", removed},
                {"removedButChanged", removedButChanged}, {"leftButChanged", leftButChanged}};
    const Items made = model;

    Items copy = made;
    copy["replaced"] = item(20);
    copy["added"] = item(60);
    copy.erase("removed");
    copy.erase("removedButChanged");

    // Installed from another copy after this one was made.
    model["removedButChanged"] = item(40);
    model["leftButChanged"] = item(50);

    EXPECT_TRUE(draft_installMap(model, copy, made, "added"));
    const std::map<std::string, int> expected{
        {"kept", 1}, {"replaced", 20}, {"added", 60}, {"removedButChanged", 40}, {"leftButChanged", 50}};
    EXPECT_EQ(values(model), expected);
}

TEST(DraftInstall, TheWatchedEntryIsToldOnlyWhenTheCopyPutItIn)
{
    const Items made{{"NodeZ", item(1)}, {"Velocity", item(2)}};
    Items untouched = made;
    EXPECT_FALSE(draft_installMap(untouched, made, made, "NodeZ"));

    Items copy = made;
    copy["Velocity"] = item(3);
    Items model = made;
    EXPECT_FALSE(draft_installMap(model, copy, made, "NodeZ"));
    EXPECT_EQ(*model["Velocity"], 3);

    copy["NodeZ"] = item(4);
    EXPECT_TRUE(draft_installMap(model, copy, made, "NodeZ"));
    EXPECT_EQ(*model["NodeZ"], 4);
    // A copy that puts no entry in place leaves none empty.
    Items withEmpty = made;
    withEmpty["Empty"] = nullptr;
    Items target = made;
    draft_installMap(target, withEmpty, made);
    EXPECT_EQ(target.count("Empty"), 0u);
}
