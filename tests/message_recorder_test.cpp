#include "platform/ui/message_recorder.h"

#include <gtest/gtest.h>

namespace {

// Nested recorders each see the boxes of their lifetime, and the outer one answers again once the
// inner one is gone; without an answer function a question gets Yes and anything else OK.
TEST(MessageRecorder, RecordsWhileItLivesAndPutsThePreviousHandlerBack) {
    const ui::MessageRecorder outer;
    EXPECT_EQ(ui::messageBox(nullptr, "Ersetzen?", "Ruvinda", ui::MB_YESNO | ui::MB_ICONQUESTION), ui::IDYES);
    {
        const ui::MessageRecorder inner([](const ui::MessageRequest&) { return static_cast<int>(ui::IDNO); });
        EXPECT_EQ(ui::messageBox(nullptr, "innen", "", ui::MB_YESNOCANCEL), ui::IDNO);
        EXPECT_EQ(inner.texts(), std::vector<std::string>{"innen"});
    }
    EXPECT_EQ(ui::messageBox(nullptr, "Fertig", "", ui::MB_OK | ui::MB_ICONASTERISK), ui::IDOK);
    ASSERT_EQ(outer.requests().size(), 2u);
    EXPECT_EQ(outer.requests()[0].caption, "Ruvinda");
    EXPECT_EQ(outer.requests()[0].style, ui::MB_YESNO | ui::MB_ICONQUESTION);
    EXPECT_EQ(outer.texts(), (std::vector<std::string>{"Ersetzen?", "Fertig"}));
}

} // namespace
