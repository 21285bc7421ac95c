// The model-work mechanism with a model kind of the test's own (a folder and one number), plugged
// in as another kind would be: the draft filled on a worker while the windows keep the model as
// it was, handed over on the interface thread and announced; the folder's busy state, which
// refuses a second work with words and holds a work back behind a reading; and each end as the
// window hears it, or printed when the window closed meanwhile.

#include "Capture.h"
#include "ViewTest.h"
#include "WorkerLatch.h"

#include "Shared/ModelWork.h"
#include "Shared/WorkerRun.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The test's model kind: what the windows draw is `value`.
struct Tally {
    std::string folder;
    int value = 0;
    std::vector<std::string> history;
    // Where each install ran.
    std::vector<bool> installedOnInterfaceThread;
};

// How the next commit of a Tally ends.
ModelWork::Outcome::End g_commitEnd = ModelWork::Outcome::End::Saved;

} // namespace

namespace Velmora {

template <>
struct ModelWorkKind<Tally> {
    static std::string folder(const Tally& t) { return t.folder; }
    static std::shared_ptr<Tally> draft(Tally& t)
    {
        auto d = std::make_shared<Tally>();
        d->folder = t.folder;
        d->value = t.value;
        d->history = t.history;
        return d;
    }
    static void own(Tally&) {}
    static void begin(Tally& into, const std::string& history) { into.history.push_back(history); }
    static ModelWork::Outcome commit(Tally&, bool filled, bool)
    {
        ModelWork::Outcome outcome;
        outcome.end = filled ? g_commitEnd : ModelWork::Outcome::End::Refused;
        if (outcome.end != ModelWork::Outcome::End::Saved)
            outcome.why = "the test's refusal";
        return outcome;
    }
    static void install(Tally& model, const Tally& draft)
    {
        model.value = draft.value;
        model.history = draft.history;
        model.installedOnInterfaceThread.push_back(QThread::currentThread() ==
                                                   QCoreApplication::instance()->thread());
    }
};

} // namespace Velmora

namespace {

// One work of the test kind: the fill sets the draft's value, or throws.
struct TallyWork {
    std::shared_ptr<Tally> model = std::make_shared<Tally>();
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    std::vector<ModelWork::Outcome> ends;
    std::vector<std::pair<int64_t, int64_t>> shown;
    // What the fill saw of the draft it got.
    int drafted = -1;

    explicit TallyWork(const std::string& folder, int value = 1)
    {
        model->folder = folder;
        model->value = value;
        window->show();
    }
    bool start(int to, bool throws = false, bool filled = true)
    {
        ModelWork::Request<Tally> r;
        r.window = window.get();
        r.model = model;
        r.what = "the count of " + QString::fromStdString(model->folder);
        r.history = "Counting";
        r.fill = [this, to, throws, filled](Tally& draft, const ModelWork::Progress& progress) {
            drafted = draft.value;
            progress(1, 2);
            if (throws)
                throw std::runtime_error("the fill could not count");
            draft.value = to;
            progress(2, 2);
            return filled;
        };
        r.shown = [this](int64_t done, int64_t total) { shown.emplace_back(done, total); };
        r.done = [this](const ModelWork::Outcome& outcome) { ends.push_back(outcome); };
        return ModelWork::start(std::move(r));
    }
};

bool allEnded()
{
    return QTest::qWaitFor([] { return ModelWork::idle() && WorkerRun::running() == 0; }, 60000);
}

} // namespace

TEST(ModelWork, TheDraftIsFilledOnAWorkerAndTheModelTakesItOnTheInterfaceThreadWhileASecondWorkIsRefused)
{
    TallyWork a("/models/A");
    TallyWork other("/models/B");
    QSignalSpy changed(&ModelWork::singleton(), &ModelWork::changed);
    std::vector<std::shared_ptr<Tally>> announced;
    const auto connection = QObject::connect(&ModelWork::singleton(), &ModelWork::modelRead,
                                             [&](const QString& folder, const ModelWork::Announced& read) {
                                                 EXPECT_EQ(folder, "/models/A");
                                                 EXPECT_EQ(read.as<int>(), nullptr) << "announced as its own kind only";
                                                 announced.push_back(read.as<Tally>());
                                             });
    WorkerLatch latch;
    ASSERT_TRUE(a.start(7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
    // While the worker holds the draft: the model as it was, its folder busy and its window greyed;
    // another model's folder is not.
    EXPECT_EQ(a.model->value, 1);
    EXPECT_FALSE(a.window->isEnabled());
    EXPECT_EQ(ModelWork::running("/models/A"), "the count of /models/A");
    EXPECT_TRUE(ModelWork::working("/models/A"));
    EXPECT_EQ(ModelWork::running("/models/B"), "");
    EXPECT_GE(changed.count(), 1);
    ASSERT_FALSE(a.shown.empty());
    EXPECT_EQ(a.shown.front(), (std::pair<int64_t, int64_t>{0, 0}));

    // A second work on the model: refused with words, nothing started.
    TallyWork second("/models/A", 1);
    second.model = a.model;
    QString refusal;
    ModalDriver driver;
    driver.press("The model is busy", "OK", [&](QWidget* box) { refusal = ModalDriver::titleOrText(box); });
    EXPECT_FALSE(second.start(9));
    driver.finish();
    EXPECT_TRUE(refusal.contains("The model is busy with the count of /models/A.")) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains("The edit is not made: try again once it has ended.")) << refusal.toStdString();

    latch.open();
    ASSERT_TRUE(allEnded());
    latch.close();
    ASSERT_EQ(a.ends.size(), 1u);
    EXPECT_EQ(a.ends[0].end, ModelWork::Outcome::End::Saved);
    EXPECT_FALSE(a.ends[0].intoTarget);
    EXPECT_EQ(a.drafted, 1);
    EXPECT_EQ(a.model->value, 7);
    EXPECT_EQ(a.model->history, std::vector<std::string>{"Counting"});
    EXPECT_EQ(a.model->installedOnInterfaceThread, std::vector<bool>{true});
    EXPECT_EQ(announced, std::vector<std::shared_ptr<Tally>>{a.model});
    EXPECT_TRUE(a.window->isEnabled());
    EXPECT_EQ(ModelWork::running("/models/A"), "");
    EXPECT_TRUE(second.ends.empty());
    EXPECT_EQ(second.drafted, -1);
    QObject::disconnect(connection);
}

TEST(ModelWork, EachEndThatSavesNothingReachesTheWindowWithItsReasonAndLeavesTheModel)
{
    struct Case {
        const char* name;
        bool throws;
        bool filled;
        ModelWork::Outcome::End commit;
        ModelWork::Outcome::End heard;
        std::string why;
    };
    using End = ModelWork::Outcome::End;
    const Case cases[] = {
        {"fill throws", true, true, End::Saved, End::Failed, "the fill could not count"},
        {"fill's saves failed", false, false, End::Saved, End::Refused, "the test's refusal"},
        {"changed meanwhile", false, true, End::Changed, End::Changed, "the test's refusal"},
        {"commit refused", false, true, End::Refused, End::Refused, "the test's refusal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_commitEnd = c.commit;
        TallyWork a("/models/A");
        ASSERT_TRUE(a.start(7, c.throws, c.filled));
        ASSERT_TRUE(allEnded());
        ASSERT_EQ(a.ends.size(), 1u);
        EXPECT_EQ(a.ends[0].end, c.heard);
        EXPECT_EQ(a.ends[0].why, c.why);
        EXPECT_EQ(a.model->value, 1);
        EXPECT_TRUE(a.model->history.empty());
        EXPECT_TRUE(a.model->installedOnInterfaceThread.empty());
        EXPECT_TRUE(a.window->isEnabled());
    }
    g_commitEnd = End::Saved;
}

TEST(ModelWork, AWorkWhoseWindowClosedIsSavedAndTakenByTheModelAndItsEndIsPrinted)
{
    TallyWork a("/models/A");
    WorkerLatch latch;
    ASSERT_TRUE(a.start(7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
    a.window.reset();
    const Captured ended = capture([&] {
        latch.open();
        EXPECT_TRUE(allEnded());
    });
    latch.close();
    EXPECT_TRUE(a.ends.empty());
    // The folder holds the work: the model the other windows share takes it too.
    EXPECT_EQ(a.model->value, 7);
    EXPECT_TRUE(ended.printed("ModelWork: the count of /models/A ended after its window was closed: saved")) << ended.out;
    EXPECT_EQ(ModelWork::running("/models/A"), "");
}

TEST(ModelWork, AWorkAskedForDuringAReadingStartsFromWhatTheReadingGaveOnceItEnds)
{
    TallyWork a("/models/A");
    auto reading = ModelWork::hold("/models/A", "the reading of A again", ModelWork::Kind::Reading);
    EXPECT_EQ(ModelWork::running("/models/A"), "the reading of A again");
    EXPECT_FALSE(ModelWork::working("/models/A"));
    WorkerLatch latch;
    ASSERT_TRUE(a.start(7));
    // Held back: no worker started, the folder marked by both.
    QCoreApplication::processEvents();
    EXPECT_EQ(WorkerRun::running(), 0);
    EXPECT_EQ(latch.entered(), 0);
    EXPECT_TRUE(ModelWork::working("/models/A"));
    EXPECT_FALSE(ModelWork::idle());
    // The reading hands its model over, then ends: the work starts from what it read.
    a.model->value = 5;
    reading.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
    EXPECT_EQ(ModelWork::running("/models/A"), "the count of /models/A");
    latch.open();
    ASSERT_TRUE(allEnded());
    latch.close();
    EXPECT_EQ(a.drafted, 5);
    EXPECT_EQ(a.model->value, 7);
    ASSERT_EQ(a.ends.size(), 1u);
    EXPECT_EQ(a.ends[0].end, ModelWork::Outcome::End::Saved);
}

TEST(ModelWork, AWorkHeldBackByAReadingIsNotMadeWhenItsWindowClosesMeanwhile)
{
    TallyWork a("/models/A");
    auto reading = ModelWork::hold("/models/A", "the reading of A again", ModelWork::Kind::Reading);
    ASSERT_TRUE(a.start(7));
    a.window.reset();
    const Captured ended = capture([&] {
        reading.reset();
        EXPECT_TRUE(allEnded());
    });
    EXPECT_EQ(a.drafted, -1);
    EXPECT_EQ(a.model->value, 1);
    EXPECT_TRUE(ended.printed("ModelWork: the count of /models/A is not made: its window was closed")) << ended.out;
}
