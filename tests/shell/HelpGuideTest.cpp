// The help guide shipped with the program, as an installer opens it: the English and the Chinese
// guide carry the same sections in the same order, the contents line leads to each of them, and
// every link inside a guide lands on a section it has.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString Guide(const char* name) {
    QFile f(
        QDir(QStringLiteral(QT_TESTCASE_SOURCEDIR))
            .absoluteFilePath(QStringLiteral("../packaging/help/") + QString::fromLatin1(name)));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

QStringList Matches(const QString& text, const QString& pattern) {
    QStringList found;
    for (const QRegularExpressionMatch& m : QRegularExpression(pattern).globalMatch(text))
        found << m.captured(1);
    return found;
}

}  // namespace

TEST(HelpGuide, BothLanguagesCarryTheSameSectionsAndTheirLinksLand) {
    const QString english = Guide("EN_Help.html");
    const QString chinese = Guide("CH_Help.html");
    ASSERT_FALSE(english.isEmpty());
    ASSERT_FALSE(chinese.isEmpty());
    const QString section = QStringLiteral("<h2 id=\"([a-z]+)\">");
    const QStringList sections = Matches(english, section);
    EXPECT_GE(sections.size(), 10);
    EXPECT_EQ(Matches(chinese, section), sections);
    for (const QString* guide : {&english, &chinese}) {
        // The contents line (the first paragraph of links) names every section once, in order;
        // every link of the page leads to one of them.
        const QStringList links = Matches(*guide, QStringLiteral("<a href=\"#([a-z]+)\">"));
        EXPECT_EQ(links.mid(0, sections.size()), sections);
        for (const QString& link : links)
            EXPECT_TRUE(sections.contains(link)) << link.toStdString();
    }
    EXPECT_TRUE(english.contains(QStringLiteral("<html lang=\"en\">")));
    EXPECT_TRUE(chinese.contains(QStringLiteral("<html lang=\"zh-CN\">")));
}
