// The settings windows as a user reads them, in both languages: every shown numeric field and
// label shows its whole text and every control lies inside its window. Windows join the table as
// they are built; each is opened with values as wide as its fields get.
#include "tests/dialogs/SettingsDialogTestSupport.h"
#include "tests/support/LayoutCheck.h"

#include "dialogs/CurSYSDlg.h"
#include "dialogs/InputNoise.h"
#include "dialogs/SystemUnitBytes.h"
#include "model/Globals.h"
#include "model/KTV_OutData.h"

#include <QTest>

#include <functional>

using namespace dialogtest;

namespace {

class SettingsDialogLayout : public DialogFixture {
protected:
    void TearDown() override {
        ChineseUi = 0;
        DialogFixture::TearDown();
    }
};

struct Window {
    const char* name;
    // Makes and creates the window over the fixture's data and view.
    std::function<std::unique_ptr<platform::Dialog>(CKTV_Data*, FakeView*)> open;
};

}  // namespace

TEST_F(SettingsDialogLayout, EveryWindowShowsItsTextsWholeInBothLanguages) {
    const std::vector<Window> windows = {
        {"advanced",
         [](CKTV_Data*, FakeView* v) -> std::unique_ptr<platform::Dialog> {
             settingsbytes::SetUnit5(settingsbytes::kNoiseThreshold, 55);  // -65dBu, the widest
             auto d = std::make_unique<CInputNoise>();
             d->m_pView = v;
             EXPECT_TRUE(d->create());
             return d;
         }},
        {"system",
         [](CKTV_Data* data, FakeView*) -> std::unique_ptr<platform::Dialog> {
             for (int k = 0; k < 8; ++k) {
                 data->GetOutput(k)->SetLimitThreshold(0);  // -30.0dBu
                 data->GetOutput(k)->SetLimitAttack(206);
             }
             auto d = std::make_unique<CCurSYSDlg>();
             d->m_pKTVData = data;
             EXPECT_TRUE(d->create());
             return d;
         }},
    };
    for (const bool chinese : {false, true}) {
        ChineseUi = chinese ? 1 : 0;
        for (const Window& w : windows) {
            const std::string name = std::string(w.name) + (chinese ? "_chinese" : "_english");
            std::unique_ptr<platform::Dialog> dialog = w.open(data.get(), view.get());
            ASSERT_TRUE(dialog) << name;
            dialog->show();
            pump();
            saveScreen(dialog.get(), QString::fromStdString("layout_" + name));
            const QStringList cut = layoutcheck::cutTexts(dialog.get());
            EXPECT_TRUE(cut.isEmpty()) << name << ":\n" << cut.join('\n').toStdString();
            const QStringList outside = layoutcheck::outsidePage(dialog.get());
            EXPECT_TRUE(outside.isEmpty()) << name << ":\n" << outside.join('\n').toStdString();
            dialog->hide();
            dialog.reset();
            pump();
        }
    }
}
