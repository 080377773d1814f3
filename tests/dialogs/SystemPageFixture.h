#pragma once
// Shared by the System page and parameter table tests: the parameter model in its start-up state
// around each test (English interface, offline, every output its own link group) with a data set
// over it, message boxes answered by a recorder, and helpers for the event loop and screens.
#include "model/DeviceOnline.h"
#include "model/Globals.h"
#include "model/KTV_Data.h"
#include "model/LinkGroupTable.h"
#include "model/ParameterImage.h"
#include "platform/AfxMessageBox.h"
#include "platform/Dialog.h"
#include "platform/ScriptedAnswers.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <mutex>

namespace systempagetest {

inline void pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A file under build/.../tests/screens, where a person looks at what the tests made.
inline QString screensPath(const QString& file) {
    const QString folder = QCoreApplication::applicationDirPath() + "/screens";
    QDir().mkpath(folder);
    return folder + "/" + file;
}

// Saves a picture under build/.../tests/screens for a person to look at.
inline QString saveScreen(QWidget* widget, const QString& name) {
    const QString path = screensPath(name + ".png");
    widget->grab().save(path);
    return path;
}

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitParameterModel();
        CreateUiFonts();
        ChineseUi = 0;
        DeviceOnline = 0;
        data = std::make_unique<CKTV_Data>();
        // Every message box is recorded and answered by the script, or with NO.
        platform::setMessageBoxHandler([this](const QString& text, unsigned, int) {
            boxes << text;
            QVariant answer;
            if (platform::takeAnswer(platform::ScriptedAnswers::KindMessageBox, &answer))
                return answer.toInt();
            return platform::IDNO;
        });
    }
    void TearDown() override {
        pump();
        platform::setMessageBoxHandler(nullptr);
        data.reset();
        ChineseUi = 0;
        DeviceOnline = 0;
        InitParameterModel();
        ReleaseUiFonts();
    }
    // Puts the outputs into link groups: group[i] for output i.
    static void SetGroups(std::initializer_list<int> groups) {
        std::lock_guard<std::recursive_mutex> lock(ModelMutex());
        int i = 0;
        for (int g : groups) LinkGroupTable.group[static_cast<std::size_t>(i++)] = g;
    }

    std::unique_ptr<CKTV_Data> data;
    QStringList boxes;
};

}  // namespace systempagetest
