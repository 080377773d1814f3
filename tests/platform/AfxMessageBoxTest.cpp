// The message-box entry of the lower layers: the installed handler gets every box, from any
// thread; without one a scripted answer or the closed result comes back.
#include "platform/AfxMessageBox.h"

#include "platform/ScriptedAnswers.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace platform;

TEST(AfxMessageBox, WithoutHandlerTakesScriptedAnswerElseCountsAsClosed) {
    setMessageBoxHandler(nullptr);
    ScriptedAnswers::push(ScriptedAnswers::KindMessageBox, IDYES);
    EXPECT_EQ(AfxMessageBox("Data exception?", MB_YESNO, -3), IDYES);
    EXPECT_EQ(AfxMessageBox("Data exception?", MB_YESNO, -3), IDNO);
    EXPECT_EQ(AfxMessageBox("Sure?", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(AfxMessageBox("Done"), IDOK);
}

TEST(AfxMessageBox, InstalledHandlerGetsTextTypeAndCodeFromAnyThread) {
    struct Seen {
        QString text;
        unsigned type = 0;
        int code = 0;
    } seen;
    setMessageBoxHandler([&seen](const QString& text, unsigned type, int code) {
        seen = {text, type, code};
        return IDNO;
    });
    auto result = std::async(std::launch::async, [] {
        return AfxMessageBox("Font could not be created!", MB_YESNO | 0x30, -2);
    });
    EXPECT_EQ(result.get(), IDNO);
    EXPECT_EQ(seen.text, "Font could not be created!");
    EXPECT_EQ(seen.type, MB_YESNO | 0x30u);
    EXPECT_EQ(seen.code, -2);
    setMessageBoxHandler(nullptr);
}
