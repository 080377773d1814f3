#pragma once
// Shared pieces of the dialog tests: the interface language for one test, the folder and helper
// for screens a person looks at, and event pumping.
#include "model/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace dlgtest {

// Sets ChineseUi for the scope and puts the old value back.
class LanguageScope {
public:
    explicit LanguageScope(bool chinese) : m_saved(ChineseUi.load()) {
        ChineseUi = chinese ? 1 : 0;
    }
    ~LanguageScope() { ChineseUi = m_saved; }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    int m_saved;
};

inline QString screensFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    return folder;
}

// Saves a picture of the widget as it paints itself under build/.../tests/screens.
inline void saveScreen(QWidget& widget, const QString& name) {
    const QPixmap shot = widget.grab();
    ASSERT_FALSE(shot.isNull());
    const QString path = screensFolder() + "/" + name + ".png";
    EXPECT_TRUE(shot.save(path)) << path.toStdString();
}

// Runs posted events (queued messages, deferred clicks) until none is left.
inline void pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

}  // namespace dlgtest
