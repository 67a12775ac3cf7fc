/*
 * Runs the help flow against a fake model and a hand-driven main executor, so that replies,
 * timeouts and cancellation happen exactly when a test says so. A question is set and asked; the
 * local search either settles it or leaves a request with the model, which waits in the fake until
 * answer() is called. Replies come back through the main executor, so a test must run or advance
 * it before looking at topic and status. The last test does this with a real second thread to
 * check how the flow is torn down.
 */
#include "assist/GradeHelp.h"

#include <gtest/gtest.h>

#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/ManualMainExecutor.h"
#include "support/HeldReport.h"

namespace kelmo {
namespace {

using enum HelpTopic;

// A model that keeps each request until the test answers it.
class FakeModel final : public LanguageModel {
public:
    ModelAvailability availability() const override { return available; }
    // Keeps the callback without calling it, which leaves the flow looking up. The request is kept
    // too, so a test can inspect its prompt and its cancel state later.
    void respond(LanguageRequest request, Reply reply) override {
        requests.push_back(std::move(request));
        replies.push_back(std::move(reply));
    }
    // Answers the oldest waiting request; std::nullopt stands for a failed one. The reply is moved
    // out and erased before it is called, so the list is already consistent while the callback
    // runs. Requests are not erased and keep growing.
    void answer(std::optional<std::string> text) {
        ASSERT_FALSE(replies.empty());
        auto reply = std::move(replies.front());
        replies.erase(replies.begin());
        reply(std::move(text));
    }

    ModelAvailability available = ModelAvailability::available;
    std::vector<LanguageRequest> requests;
    std::vector<Reply> replies;
};

struct Flow : ::testing::Test {
    ManualMainExecutor main;
    std::shared_ptr<FakeModel> model = std::make_shared<FakeModel>();
    MemoryUserDefaults defaults;
    // Declared last so that it is destroyed first, while the executor and the defaults it was
    // given by reference and by pointer still exist.
    GradeHelp help{main, model, &defaults};

    // The usual full step. Tests that want to act between asking and the executor running call
    // setQuestion() and ask() themselves.
    void askAndRun(std::string_view question) {
        help.setQuestion(question);
        help.ask();
        main.runPending();
    }
};

TEST_F(Flow, StartsWithTheSuggestion) {
    EXPECT_EQ(help.status(), "Suggested guide");
    EXPECT_FALSE(help.shownTopic());
    EXPECT_FALSE(help.lookingUp());
    EXPECT_FALSE(help.canAskOrStop());
}

TEST_F(Flow, AConfidentAnswerStaysLocal) {
    askAndRun("How do I crop?");
    // The request list is empty, which shows the model was not asked at all rather than asked and
    // ignored.
    EXPECT_TRUE(model->requests.empty());
    EXPECT_EQ(help.shownTopic(), cropAndStraighten);
    EXPECT_EQ(help.status(), "Local search");
}

TEST_F(Flow, ModelAnswersDecideByKind) {
    struct Case {
        std::optional<std::string> answer;
        HelpTopic topic;
        const char* status;
    };
    // "my photos look weird" routes to "Other" locally.
    const Case cases[] = {
        {"Too yellow", tooYellow, "Matched by on-device AI"},
        {"Other", other, "Local search"},
        {std::nullopt, other, "AI unavailable · Local search"},
        {"too yellow", other, "AI unavailable · Local search"},  // a title only in another letter case
        {"Something else", other, "AI unavailable · Local search"},
    };
    for (const Case& c : cases) {
        askAndRun("my photos look weird");
        // Counts waiting replies, not requests: answer() removes the reply each time, so it is 1
        // in every pass.
        ASSERT_EQ(model->replies.size(), 1u);
        EXPECT_TRUE(help.lookingUp());
        model->answer(c.answer);
        // The answer is only posted by the model's reply; until this runs, the flow has not seen
        // it.
        main.runPending();
        EXPECT_FALSE(help.lookingUp());
        EXPECT_EQ(help.shownTopic(), c.topic) << c.answer.value_or("(failure)");
        EXPECT_EQ(help.status(), c.status) << c.answer.value_or("(failure)");
        // The timeout must go with the answer, or it could fire later and overwrite the status.
        EXPECT_EQ(main.timerCount(), 0u);
        help.setQuestion("");
    }
}

TEST_F(Flow, TheRequestCarriesTheTitlesAndACutPrompt) {
    // Pads to 400 characters so that the cut to 320 is visible.
    std::string question = "weird ";
    while (question.size() < 400) question += "x";
    askAndRun(question);
    ASSERT_EQ(model->requests.size(), 1u);
    const LanguageRequest& request = model->requests[0];
    EXPECT_EQ(request.prompt.size(), 320u);
    // The allowed answers are the topic titles with "Other" at the end.
    EXPECT_EQ(request.answers.size(), 31u);
    EXPECT_EQ(request.answers.front(), "Start editing");
    EXPECT_EQ(request.answers.back(), "Other");
    EXPECT_EQ(request.maximumTokens, 64);
    // Pins the length of the instruction text, so an edit to it has to be matched here.
    EXPECT_EQ(request.instructions.size(), 1386u);
}

TEST_F(Flow, TimesOutAfterTenSecondsAndDropsALateAnswer) {
    askAndRun("tell me a joke");
    // Stops just short of the limit; the 0.1 below reaches ten seconds exactly, and that must
    // already count as timed out.
    main.advance(seconds(9.9));
    EXPECT_TRUE(help.lookingUp());
    EXPECT_EQ(help.status(), "Suggested guide");  // unchanged while looking up
    main.advance(seconds(0.1));
    EXPECT_FALSE(help.lookingUp());
    EXPECT_EQ(help.shownTopic(), other);
    EXPECT_EQ(help.status(), "AI timed out · Local search");
    // The kept request sees a cancellation made after it was handed over, so the token shares its
    // state with the flow.
    EXPECT_TRUE(model->requests.back().cancel.isCancelled());
    model->answer("Too blue");
    main.runPending();
    EXPECT_EQ(help.shownTopic(), other);
    EXPECT_EQ(help.status(), "AI timed out · Local search");
}

TEST_F(Flow, StaysLocalWithASlashOrTheModelSwitchedOff) {
    askAndRun("colour/white looks off");
    EXPECT_TRUE(model->requests.empty());
    EXPECT_EQ(help.shownTopic(), naturalColor);
    EXPECT_EQ(help.status(), "Local search");

    help.setUseLocalHelpModel(false);
    // The fallback passed is true, so false can only come from a value that was really stored.
    EXPECT_FALSE(defaults.boolValue(GradeHelp::kUseModelKey, true));
    askAndRun("my photos look weird");
    EXPECT_TRUE(model->requests.empty());
    EXPECT_EQ(help.shownTopic(), other);
    EXPECT_EQ(help.status(), "Local search");
}

TEST_F(Flow, StopEditingAndPickingCancel) {
    for (int way = 0; way < 4; ++way) {
        // Gives the flow an earlier result first, so the checks can tell that a cancelled lookup
        // leaves that result standing.
        askAndRun("How do I crop?");
        help.setQuestion("my photos look weird");
        help.ask();
        ASSERT_TRUE(help.lookingUp());
        EXPECT_EQ(help.status(), "Local search");
        if (way == 0) help.askOrStop();
        if (way == 1) help.setQuestion("my photos look weirder");
        if (way == 2) help.showTopic(denoise);
        // The switch is already on here; setting it again still cancels the lookup.
        if (way == 3) help.setUseLocalHelpModel(true);
        EXPECT_FALSE(help.lookingUp()) << way;
        EXPECT_EQ(main.timerCount(), 0u);
        model->answer("Too yellow");
        // Goes well past the ten-second limit, so both the late answer and a forgotten timer would
        // show.
        main.advance(seconds(20));
        EXPECT_EQ(help.shownTopic(), way == 2 ? denoise : cropAndStraighten) << way;
        EXPECT_EQ(help.status(), way == 2 ? "Quick guide" : "Local search") << way;
    }
}

TEST_F(Flow, ClosingCancels) {
    auto sheet = std::make_unique<GradeHelp>(main, model, &defaults);
    sheet->setQuestion("my photos look weird");
    sheet->ask();
    sheet.reset();
    EXPECT_TRUE(model->requests.back().cancel.isCancelled());
    model->answer("Too blue");
    main.advance(seconds(20));  // neither the answer nor the timer reaches the closed sheet
}

TEST_F(Flow, SpacesAloneChangeNothingEvenWhileLookingUp) {
    help.setQuestion(" \t\n ");
    EXPECT_FALSE(help.canAskOrStop());
    help.ask();
    EXPECT_FALSE(help.shownTopic());
    EXPECT_EQ(help.status(), "Suggested guide");
}

TEST_F(Flow, TheQuestionKeepsItsFirst320Characters) {
    help.setQuestion(std::string(100000, 'a'));
    EXPECT_EQ(help.question(), std::string(320, 'a'));
    std::string thumbs;
    for (int i = 0; i < 400; ++i) thumbs += "👍🏽";
    help.setQuestion(thumbs);
    // The limit counts characters as a reader sees them. Each thumb is two code points and 8 bytes
    // in UTF-8, so 320 of them make 2560 bytes, and none may be split.
    EXPECT_EQ(help.question().size(), 320u * std::string("👍🏽").size());
    help.setQuestion("😀😀😀");
    help.ask();
    main.runPending();
    // Passes the time limit, so the lookup is over whether or not the model was asked.
    main.advance(seconds(11));
    EXPECT_EQ(help.shownTopic(), other);
}

TEST_F(Flow, AnUnavailableModelIsNeverAsked) {
    for (auto a : {ModelAvailability::deviceNotEligible, ModelAvailability::notEnabled, ModelAvailability::notReady,
                   ModelAvailability::unavailable}) {
        model->available = a;
        EXPECT_TRUE(help.unavailableReason());
        askAndRun("my photos look weird");
        EXPECT_TRUE(model->requests.empty());
        EXPECT_EQ(help.status(), "Local search");
    }
}

TEST(GradeHelpOnLinux, TheSystemModelAlwaysGivesLocalSearch) {
    ManualMainExecutor main;
    // The null defaults pointer is allowed: the flow then works without stored settings.
    GradeHelp help(main, systemLanguageModel(), nullptr);
    EXPECT_EQ(help.unavailableReason(), "The on-device language model is unavailable.");
    for (const char* q : {"my photos look weird", "How do I crop?", "Too yellow", "tell me a joke"}) {
        help.setQuestion(q);
        help.ask();
        main.runPending();
        EXPECT_FALSE(help.lookingUp());
        EXPECT_EQ(help.status(), "Local search") << q;
    }
}

TEST(GradeHelpReplies, GoingWaitsForAReplyOnItsWayAndLaterOnesDoNothing) {
    ManualMainExecutor main;
    auto model = std::make_shared<FakeModel>();
    auto help = std::make_unique<GradeHelp>(main, model, nullptr);
    // The second question replaces the first, yet the fake keeps both replies: one to be on its
    // way while the flow is dropped, one to arrive afterwards.
    for (int i = 0; i < 2; ++i) {
        help->setQuestion(i == 0 ? "my photos look weird" : "my photos look odd");
        help->ask();
    }
    ASSERT_EQ(model->replies.size(), 2u);
    // The model answers the first on a thread of its own, and its post is held.
    std::promise<void> go;
    // The thread waits because its id is known only once it has started, and holdPostsFrom() needs
    // that id before the thread posts.
    std::thread answering([&, ready = go.get_future()] {
        ready.wait();
        model->answer("Too yellow");
    });
    main.holdPostsFrom(answering.get_id());
    go.set_value();
    ASSERT_TRUE(main.waitForHeldPost()) << "the reply reports back";
    // Destroys the flow while the report is held, and expects the destruction to wait for it.
    EXPECT_TRUE(test::dropWaitsForTheHeldReport(main, [&] { help.reset(); }));
    // Joining first matters: answer() changes the reply list without a lock, and it is called
    // again below from this thread.
    answering.join();
    main.runPending();  // the report finds no flow
    model->answer("Too blue");
    EXPECT_EQ(main.runPending(), 0u) << "a reply after the flow went posts nothing";
}

}  // namespace
}  // namespace kelmo
