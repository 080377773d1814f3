#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace platform {

namespace {

// The one translator of Qt's texts, installed while the interface is Chinese.
std::unique_ptr<QTranslator>& chineseQtTexts() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

}  // namespace

bool useQtTranslations(bool chinese) {
    std::unique_ptr<QTranslator>& installed = chineseQtTexts();
    if (!chinese) {
        if (installed) QCoreApplication::removeTranslator(installed.get());
        installed.reset();
        return true;
    }
    if (installed) return true;
    auto translator = std::make_unique<QTranslator>();
    // "qt_zh_CN" gathers the Chinese texts of every Qt module the distribution translated.
    if (!translator->load(QStringLiteral("qt_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

}  // namespace platform
