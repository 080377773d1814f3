/*
 * Checks the queues of prepared answers that take the place of windows a user would have to
 * answer. push adds an answer under a kind, takeAnswer removes the oldest one of that kind, and
 * pending counts those left. The queues belong to the process and not to an object, so the tests
 * rely on starting with empty ones.
 */
#include "platform/ScriptedAnswers.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using platform::ScriptedAnswers;
using platform::takeAnswer;

TEST(ScriptedAnswers, EachKindAnswersInItsOwnOrder) {
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, 6);
    ScriptedAnswers::push(ScriptedAnswers::KindOpenFile, QString("/tmp/a.json"));
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, 7);
    ScriptedAnswers::push(ScriptedAnswers::KindSaveFile, QVariant());  // cancelled

    EXPECT_EQ(ScriptedAnswers::pending("messagebox"), 2);
    QVariant v;
    ASSERT_TRUE(takeAnswer("messagebox", &v));
    EXPECT_EQ(v.toInt(), 6);
    ASSERT_TRUE(takeAnswer("openfile", &v));
    EXPECT_EQ(v.toString(), "/tmp/a.json");
    ASSERT_TRUE(takeAnswer("messagebox", &v));
    EXPECT_EQ(v.toInt(), 7);
    // An invalid QVariant is an answer in its own right, meaning cancelled. Only takeAnswer's
    // return value tells whether something was scripted.
    ASSERT_TRUE(takeAnswer("savefile", &v));
    EXPECT_FALSE(v.isValid());

    v = 42;
    EXPECT_FALSE(takeAnswer("messagebox", &v)) << "nothing scripted: the real window shows";
    EXPECT_EQ(v.toInt(), 42) << "untouched when there is no answer";
    EXPECT_FALSE(takeAnswer("openfile", nullptr));
}

TEST(ScriptedAnswers, ClearDropsEverything) {
    ScriptedAnswers::push("messagebox", 1);
    ScriptedAnswers::push("openfile", "x");
    ScriptedAnswers::clear();
    EXPECT_EQ(ScriptedAnswers::pending("messagebox"), 0);
    EXPECT_FALSE(takeAnswer("openfile", nullptr));
}

TEST(ScriptedAnswers, ConcurrentTakersGetEachAnswerOnce) {
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i) ScriptedAnswers::push("messagebox", i);
    std::vector<int> seen(count, 0);
    std::vector<std::thread> takers;
    std::vector<std::vector<int>> taken(4);
    // taken has its full size before the threads start, so the references they hold stay valid.
    for (auto& mine : taken) {
        takers.emplace_back([&mine] {
            QVariant v;
            while (takeAnswer("messagebox", &v)) mine.push_back(v.toInt());
        });
    }
    for (auto& t : takers) t.join();
    for (const auto& mine : taken) {
        // Answers leave in the order they were pushed, so each thread's own share must rise,
        // however the threads interleave.
        for (std::size_t i = 1; i < mine.size(); ++i) EXPECT_LT(mine[i - 1], mine[i]);
        for (int v : mine) ++seen[v];
    }
    for (int i = 0; i < count; ++i) EXPECT_EQ(seen[i], 1) << i;
}

// The test main gives every test a fresh start: these two pass in either order only if nothing
// one leaves behind reaches the other.
TEST(TestMainFreshState, LeavesAnswersAndAnotherScale) {
    // Leaves an answer and a changed clock scale behind on purpose.
    ScriptedAnswers::push("savefile", "left over");
    ASSERT_TRUE(platform::Clock::setScale(1.0));
}

TEST(TestMainFreshState, StartsWithoutAnswersAtTheTestScale) {
    EXPECT_EQ(ScriptedAnswers::pending("savefile"), 0);
    EXPECT_DOUBLE_EQ(platform::Clock::scale(), 0.01);
}
