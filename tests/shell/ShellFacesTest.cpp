// The faces the program draws in: the English window, started and online against the simulated
// processor, its pages drawn and its drop lists opened, never maps the CJK face (whose file alone
// is several megabytes of the program's resident memory); the Chinese interface does. Read from
// the process's map in a process of the test's own, where no earlier test has drawn faces in.
#include "tests/shell/SimAppFixture.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/MappedFaces.h"

#include <cstdio>
#include <cstdlib>

using namespace shelltest;

namespace {

class ShellFaces : public SimAppFixture {};

}  // namespace

TEST_F(ShellFaces, TheEnglishWindowRunsWithoutTheCjkFaceAndTheChineseOneWithIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!WaitOnline()) std::_Exit(2);
            QWidget* main = app->MainFrame();
            main->grab();
            const QStringList cut = layoutcheck::cutDropLists(main);
            const bool english = mappedfaces::CjkFaceMapped();
            view->ToggleLanguage(1);
            main->grab();
            const bool chinese = mappedfaces::CjkFaceMapped();
            std::fprintf(stderr, "English: CJK %s; Chinese: CJK %s; %d cut entries\n",
                         english ? "mapped" : "not mapped", chinese ? "mapped" : "not mapped",
                         static_cast<int>(cut.size()));
            std::_Exit(!english && chinese && cut.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
