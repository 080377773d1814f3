/*
 * Checks the translation of Win32 drawing notions, namely packed colours, text flags and font
 * heights, faces and weights, into their Qt counterparts. Plain conversions are compared value by
 * value, while placement is judged from the pixels left on an off-screen image and font choice
 * from the glyphs Qt lays out. The expected families and widths hold only where the Liberation and
 * Noto CJK fonts are installed and setupFonts has run before the tests.
 */
#include "platform/Gdi.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

using namespace platform;

// Readable failure messages (found by argument-dependent lookup from inside GoogleTest).
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The families that actually draw the text, run by run.
QStringList familiesDrawing(const QFont& font, const QString& text) {
    // QFont names only the family asked for; laying the text out makes Qt pick a font per
    // character, falling back where the first lacks a glyph. There are no glyph runs until a line
    // has been created.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families << run.rawFont().familyName().toLower();
    // Sorted so that expectations don't depend on run order; duplicates stay.
    families.sort();
    return families;
}

// The box of dark pixels drawn by drawText on a white image.
QRect inkOf(const CRect& rect, const QString& text, unsigned dt, QSize canvas = {120, 40}) {
    QImage image(canvas, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter p(&image);
        p.setFont(makeFont("Arial", 16));
        p.setPen(Qt::black);
        drawText(p, rect, text, dt);
    }
    // Starts null and grows by one-pixel rectangles, so a blank image returns a null rectangle.
    // Faint antialiased edges, grey 128 and above, don't count, and ink beyond the canvas is lost.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
    return ink;
}

}  // namespace

TEST(Gdi, ColorRefIsRedInTheLowByte) {
    constexpr COLORREF c = RGB(0x12, 0x34, 0x56);
    static_assert(c == 0x563412);
    EXPECT_EQ(toQColor(c), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(toQColor(c, 128).alpha(), 128);
    // COLORREF has no room for alpha, so the 10 is dropped. The next line passes an HSV colour,
    // which has to be converted to RGB first.
    EXPECT_EQ(fromQColor(QColor(229, 229, 230, 10)), RGB(229, 229, 230));
    EXPECT_EQ(fromQColor(QColor::fromHsv(0, 255, 255)), RGB(255, 0, 0));
    EXPECT_EQ(fromQColor(toQColor(RGB(0, 0, 128))), RGB(0, 0, 128));
}

// Mnemonics are on unless DT_NOPREFIX is given. DT_END_ELLIPSIS adds nothing to the Qt flags; its
// effect shows only in drawText.
TEST(Gdi, DtFlagsFollowDrawTextRules) {
    struct Case {
        unsigned dt;
        int qt;
    };
    const int mn = Qt::TextShowMnemonic;
    const Case cases[] = {
        {DT_LEFT, Qt::AlignLeft | Qt::AlignTop | mn},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE,
         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine | mn},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX,
         Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine},
        // Vertical placement needs DT_SINGLELINE; word breaking needs several lines.
        {DT_CENTER | DT_VCENTER, Qt::AlignHCenter | Qt::AlignTop | mn},
        {DT_WORDBREAK | DT_NOPREFIX, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap},
        {DT_WORDBREAK | DT_SINGLELINE | DT_VCENTER,
         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | mn},
        {DT_NOCLIP | DT_NOPREFIX | DT_END_ELLIPSIS,
         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip},
    };
    for (const Case& c : cases) EXPECT_EQ(alignmentFromDt(c.dt), c.qt) << std::hex << c.dt;
}

TEST(Gdi, DrawTextPlacesAndElides) {
    const CRect box(0, 0, 120, 40);
    const QRect right = inkOf(box, "Hi", DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    ASSERT_FALSE(right.isNull());
    EXPECT_GE(right.right(), 110);
    EXPECT_NEAR(right.center().y(), 20, 4);

    // Centred in 40 rows, a 16-pixel cell would begin at row 12, so ink above row 6 proves top
    // placement.
    const QRect top = inkOf(box, "Hi", DT_CENTER | DT_VCENTER);  // not single-line: stays on top
    EXPECT_LT(top.top(), 6);
    EXPECT_NEAR(top.center().x(), 60, 3);

    const QString longText = "Connection failure on the network";
    const CRect narrow(0, 0, 60, 20);
    // DT_NOCLIP stays set in both calls: the text first runs past the 60-pixel box, so when it
    // then ends inside, that is shortening and not clipping. Ink beyond 30 shows that part of the
    // text remains.
    const unsigned dt = DT_LEFT | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
    EXPECT_GT(inkOf(narrow, longText, dt).right(), 100);
    const QRect elided = inkOf(narrow, longText, dt | DT_END_ELLIPSIS);
    EXPECT_LT(elided.right(), 60);
    EXPECT_GT(elided.right(), 30);
}

TEST(Gdi, MakeFontMapsWindowsFaces) {
    struct Case {
        const char* face;
        const char* family;
    };
    const Case cases[] = {
        {"Arial", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Microsoft Verdana", "Liberation Sans"},  // not installed anywhere: the Swiss fallback
        {"", "Liberation Sans"},
    };
    // QFontInfo reports the family Qt resolved, not the one requested.
    for (const Case& c : cases)
        EXPECT_EQ(QFontInfo(makeFont(c.face, 16)).family(), c.family) << c.face;

    EXPECT_EQ(familiesDrawing(makeFont("Arial", 16), QStringLiteral("KQ木吉他")),
              QStringList({"liberation sans", "noto sans cjk sc"}));
}

TEST(Gdi, TheNarrowCutOfArialIsLiberationSansNarrowAtTheSameSize) {
    const QFont arial = makeFont("Arial", 12, 700);
    const QFont narrow = narrowFont(arial);
    EXPECT_EQ(QFontInfo(narrow).family(), "Liberation Sans Narrow");
    EXPECT_EQ(narrow.pixelSize(), arial.pixelSize());
    EXPECT_EQ(narrow.weight(), arial.weight());
    EXPECT_LT(QFontMetrics(narrow).horizontalAdvance("20000"),
              QFontMetrics(arial).horizontalAdvance("20000"));
    // Chinese text keeps its face behind the narrow one.
    EXPECT_EQ(familiesDrawing(narrow, QStringLiteral("KQ木吉他")),
              QStringList({"liberation sans narrow", "noto sans cjk sc"}));
    EXPECT_EQ(QFontInfo(makeFont("Arial Narrow", 12)).family(), "Liberation Sans Narrow");
    // Faces without a narrow cut come back as they are.
    for (const char* face : {"Times New Roman", "Courier New", "SimSun"})
        EXPECT_EQ(narrowFont(makeFont(face, 12)), makeFont(face, 12)) << face;
}

TEST(Gdi, MakeFontHeightIsTheCellAsInWin32) {
    // Arial's cell is 2288/2048 of its em: a 16-pixel cell holds a 14-pixel em.
    const QFont f16 = makeFont("Arial", 16);
    EXPECT_EQ(f16.pixelSize(), 14);
    EXPECT_NEAR(QFontMetrics(f16).height(), 16, 1);
    // Liberation Sans has Arial's advance widths: "Hello" is 4667 units, 31.9 pixels at 14.
    EXPECT_NEAR(QFontMetricsF(f16).horizontalAdvance("Hello"), 4667.0 * 14 / 2048, 0.5);
    // 108 * 2048 / 2288 is 96.67, so the em is rounded to nearest, not cut to 96. A height of 1
    // gives 0.9 and still yields a usable 1.
    EXPECT_EQ(makeFont("Arial", 108).pixelSize(), 97);
    EXPECT_EQ(makeFont("Arial", 1).pixelSize(), 1);

    EXPECT_EQ(makeFont("Arial", -16).pixelSize(), 16);  // negative: the em itself
    EXPECT_EQ(makeFont("Arial", 0).pixelSize(), QFont().pixelSize());
    // Without kerning a text's width is the plain sum of its advances, which the 4667 units above
    // rely on.
    EXPECT_FALSE(makeFont("Arial", 16).kerning());
}

// Zero and negative weights mean normal, 400; anything above 900 is capped there, and values
// between pass unchanged.
TEST(Gdi, MakeFontWeights) {
    const std::pair<int, int> cases[] = {
        {0, 400},   {-3, 400},  {400, 400},  {500, 500},
        {700, 700}, {900, 900}, {1200, 900}, {1000, 900},
    };
    for (const auto& [asked, got] : cases)
        EXPECT_EQ(makeFont("Arial", 16, asked).weight(), got) << asked;
    EXPECT_TRUE(makeFont("Arial", 16, 700).bold());
}

// The test main calls setupFonts, as the program's main does.
TEST(Gdi, SetupFontsServesArialEverywhere) {
    EXPECT_EQ(QFont::substitutes("Arial").value(0).toLower(), "liberation sans");
    // Built without makeFont, so only the substitution table can lead Arial to the right family.
    QFont plain("Arial");
    plain.setPixelSize(16);
    EXPECT_EQ(QFontInfo(plain).family(), "Liberation Sans");
    EXPECT_EQ(familiesDrawing(plain, QStringLiteral("A木")),
              QStringList({"liberation sans", "noto sans cjk sc"}));
    setupFonts();  // a second call changes nothing
    // Comparing the whole list would also reveal entries repeated or reordered by the second call.
    EXPECT_EQ(QFont::substitutes("Arial"), QStringList({"liberation sans", "noto sans cjk sc"}));
}
