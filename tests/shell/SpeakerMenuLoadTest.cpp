// The shared speaker menu loads the shipped menus 106 and 107 by language.
#include "model/Globals.h"

#include <gtest/gtest.h>

// Loads the English menu, then the Chinese one, into the same global SpeakerMenu and checks
// resource numbers and item texts after each load.
TEST(SpeakerMenuLoad, ShippedMenusLoadByLanguage) {
    ASSERT_TRUE(LoadSpeakerMenu(kSpeakerMenuEnglish));
    EXPECT_EQ(SpeakerMenu.menu.resourceId(), 107);
    const platform::Menu english = SpeakerMenu.menu.subMenu(0);
    ASSERT_TRUE(english.isValid());
    EXPECT_EQ(english.items().front().text.en, "NULL");
    // Stops the test here if the command is missing, since the next line dereferences the result.
    ASSERT_NE(SpeakerMenu.menu.findCommand(4124), nullptr);
    EXPECT_EQ(SpeakerMenu.menu.findCommand(4124)->text.en, "Subwoofer");

    // The checks below pass only if this load replaces the English menu.
    ASSERT_TRUE(LoadSpeakerMenu(kSpeakerMenuChinese));  // as at start
    EXPECT_EQ(SpeakerMenu.menuId, 106);
    EXPECT_EQ(SpeakerMenu.menu.subMenu(0).items().front().text.cn, "空");
    EXPECT_EQ(SpeakerMenu.menu.findCommand(4110)->text.cn, "中高频");
}
