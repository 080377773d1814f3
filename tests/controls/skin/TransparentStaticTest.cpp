// The transparent label: text layout from the static style, the skin behind it, the parent
// repainting under a changed text, and SetLabelText.
#include "controls/skin/TransparentStatic.h"

#include "SkinTestSupport.h"
#include "controls/skin/StaticText.h"

#include <gtest/gtest.h>

#include <QScreen>

#include <memory>

using namespace platform;
using namespace skintest;

namespace {

// Checks a label that paints only its glyphs over the skin drawn by its parent. The fixture places
// a white label on a recording parent, and the tests compare pixels with skinAt to tell bare skin
// from text. Most pictures are fresh paints of the parent, but the test for leftovers reads the
// screen, since a fresh paint would hide them. Two tests need no label: they check the translation
// of static styles into DrawText flags and the drawing of shortened text.
constexpr COLORREF Ink = RGB(255, 255, 255);

class TransparentStaticTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = std::make_unique<RecordingParent>(360, 160);
        label = new CTransparentStatic(parent.get());
        label->setGeometry(20, 20, 300, 60);
        label->PreSubclassWindow(SS_LEFT);
        label->SetTextColor(Ink);
        label->setWindowTitle("Upgrade file loaded, 63 kB");
        showAndSettle(parent.get());
    }

    // The label's area as it is on screen now (the window's backing store, not a fresh paint).
    QImage onScreen() {
        // Converted to RGB32 so that pixels compare directly with the colours from skinAt.
        return parent->screen()
            ->grabWindow(parent->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    std::unique_ptr<RecordingParent> parent;
    // Owned by the parent, which deletes it.
    CTransparentStatic* label = nullptr;
};

}  // namespace

TEST(StaticTextFormat, StyleBitsGiveTheDrawTextFlags) {
    using skin::DT_PATH_ELLIPSIS;
    using skin::DT_WORD_ELLIPSIS;
    // SS_CENTERIMAGE replaces word wrapping by one vertically centred line. SS_LEFTNOWORDWRAP
    // gives 0 because DT_LEFT is itself 0 and the wrap flag is dropped. 0xC000 is SS_ENDELLIPSIS
    // (0x4000) together with 0x8000, and its flags are the union of those two rows.
    struct Case {
        std::uint32_t style;
        unsigned dt;
    } cases[] = {
        {SS_LEFT, DT_LEFT | DT_WORDBREAK},
        {SS_CENTER, DT_CENTER | DT_WORDBREAK},
        {SS_RIGHT, DT_RIGHT | DT_WORDBREAK},
        {SS_CENTER | SS_CENTERIMAGE, DT_CENTER | DT_SINGLELINE | DT_VCENTER},
        {SS_LEFT | SS_NOPREFIX, DT_NOPREFIX | DT_WORDBREAK},
        {SS_LEFTNOWORDWRAP, 0},
        {SS_ENDELLIPSIS, DT_WORD_ELLIPSIS | DT_END_ELLIPSIS},
        {0x8000, DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS},
        {0xC000, DT_WORD_ELLIPSIS | DT_END_ELLIPSIS | DT_PATH_ELLIPSIS},
        {SS_NOTIFY, DT_WORDBREAK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skin::StaticTextFormat(c.style), c.dt) << std::hex << c.style;
}

TEST_F(TransparentStaticTest, OnlyTheGlyphsArePainted) {
    const QImage image = snap(parent.get());
    const QRect g = label->geometry();
    EXPECT_GT(countNear(image, g, Ink, 40), 0);
    // The short text leaves the two lower corners of the label empty, so the parent's skin must
    // show there unchanged.
    EXPECT_EQ(px(image, g.right() - 2, g.bottom() - 2), skinAt(g.right() - 2, g.bottom() - 2));
    EXPECT_EQ(px(image, g.left(), g.bottom()), skinAt(g.left(), g.bottom()));
}

TEST_F(TransparentStaticTest, AShorterTextLeavesNoTraceOfTheLongerOne) {
    const QRect g = label->geometry();
    const auto longInk = inkColumns(onScreen(), QRect(g.left(), g.top(), g.width(), 16), Ink);
    ASSERT_GT(countNear(onScreen(), g, Ink, 40), 0);

    // Emptied so that only painting caused by the new text is recorded.
    parent->painted = QRegion();
    label->setWindowTitle("OK");
    QCoreApplication::processEvents();
    EXPECT_TRUE(parent->painted.contains(g)) << "the parent repaints what the label covers";

    // On screen: beyond the short text there is only skin.
    const QImage after = onScreen();
    const int shortEnd = g.left() + QFontMetrics(label->font()).horizontalAdvance("OK") + 2;
    // Guards against an empty check: the old text must have reached well beyond the new one, or
    // there could be no leftovers to find. The 2 pixels in shortEnd allow for glyphs that overhang
    // their advance width.
    ASSERT_GT(longInk.second, shortEnd + 20);
    int stale = 0;
    for (int x = shortEnd; x <= g.right(); ++x)
        for (int y = g.top(); y <= g.bottom(); ++y) stale += px(after, x, y) != skinAt(x, y);
    EXPECT_EQ(stale, 0);
}

TEST_F(TransparentStaticTest, CentreImageGivesOneVerticallyCentredLine) {
    label->setWindowTitle("A long text that would wrap over several lines in a label this narrow");
    label->resize(120, 60);
    label->PreSubclassWindow(SS_LEFT | SS_CENTERIMAGE);
    const QImage image = snap(parent.get());
    const QRect g = label->geometry();
    const int line = QFontMetrics(label->font()).height();
    int above = 0, below = 0, middle = 0;
    for (int y = g.top(); y <= g.bottom(); ++y) {
        const int ink = countNear(image, QRect(g.left(), y, g.width(), 1), Ink, 60);
        // The label covers rows 20 to 79 with its centre at 49. With a line height of 15, rows 20
        // to 33 count as above, 34 to 64 as middle and 65 to 79 as below.
        if (y < g.center().y() - line)
            above += ink;
        else if (y > g.center().y() + line)
            below += ink;
        else
            middle += ink;
    }
    EXPECT_GT(middle, 0);
    EXPECT_EQ(above, 0);
    EXPECT_EQ(below, 0);

    // Without it the same text wraps from the top.
    label->PreSubclassWindow(SS_LEFT);
    const QImage wrapped = snap(parent.get());
    EXPECT_GT(countNear(wrapped, QRect(g.left(), g.top(), g.width(), line), Ink, 60), 0);
    // Ink in the second line's rows shows that the text really wrapped.
    EXPECT_GT(countNear(wrapped, QRect(g.left(), g.top() + line, g.width(), line), Ink, 60), 0);
}

TEST_F(TransparentStaticTest, SetLabelTextSetsOnlyANewText) {
    int changes = 0;
    class TitleWatch : public QObject {
    public:
        explicit TitleWatch(int* n) : n_(n) {}

    protected:
        bool eventFilter(QObject*, QEvent* e) override {
            // Counts title changes as Qt announces them; returning false lets the label still
            // receive the event.
            if (e->type() == QEvent::WindowTitleChange) ++*n_;
            return false;
        }

    private:
        int* n_;
    } watch(&changes);
    label->installEventFilter(&watch);

    label->SetLabelText("Hex File");
    // Setting the same text again must cause no second change, so the count stays at 1.
    label->SetLabelText("Hex File");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(label->windowTitle(), "Hex File");
    label->SetLabelText("Hex文件");
    EXPECT_EQ(changes, 2);
    // The watcher lives on the stack while the label lasts until the fixture ends, so the filter
    // is taken off here.
    label->removeEventFilter(&watch);
}

TEST_F(TransparentStaticTest, TextColourRepaints) {
    PaintCounter paints(label);
    label->SetTextColor(RGB(255, 0, 0));
    QCoreApplication::processEvents();
    // Read before snap below, which paints the label itself and would raise the count.
    EXPECT_GT(paints.count, 0);
    EXPECT_GT(countNear(snap(parent.get()), label->geometry(), RGB(255, 0, 0), 40), 0);
    EXPECT_STREQ(label->metaObject()->className(), "CTransparentStatic");
}

TEST(StaticTextEllipsis, PathEllipsisKeepsBothEnds) {
    QImage image(400, 40, QImage::Format_RGB32);
    QPainter p(&image);
    const QFont font = makeFont("Arial", 16);
    p.setFont(font);
    const QString path = "/home/user/presets/very/deep/folder/of/presets/car.kq";
    const int width = 150;
    const QFontMetrics fm(font);
    ASSERT_GT(fm.horizontalAdvance(path), width);
    // Both ellipses fit the text into the width.
    for (unsigned dt : {skin::DT_PATH_ELLIPSIS | skin::DT_WORD_ELLIPSIS,
                        skin::DT_WORD_ELLIPSIS | unsigned(DT_END_ELLIPSIS)}) {
        // A new QImage has undefined pixels, and the second pass must not see the first one's
        // text.
        p.fillRect(image.rect(), Qt::black);
        p.setPen(Qt::white);
        // DT_NOCLIP lets a text that is too long run past the rectangle, where the next check
        // finds it; clipping would hide the failure.
        skin::DrawStaticText(p, CRect(0, 0, width, 40), path, dt | DT_NOCLIP | DT_SINGLELINE);
        EXPECT_EQ(countNear(image, QRect(width + 2, 0, 200, 40), RGB(255, 255, 255), 100), 0)
            << std::hex << dt;
        EXPECT_GT(countNear(image, QRect(0, 0, width, 40), RGB(255, 255, 255), 100), 0);
    }
}
