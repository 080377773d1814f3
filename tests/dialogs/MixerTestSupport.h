#pragma once
// Shared by the dialog tests: a stand-in for the main view that hosts the mixer page and records
// what the page posts to it and asks of it; a fixture that puts the parameter model into a clean
// state around each test; input, event and screen helpers.
#include "dialogs/DialogMessages.h"
#include "dialogs/MixInPutCom.h"
#include "dialogs/MixPageView.h"
#include "model/KTV_Data.h"
#include "model/ParameterImage.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <vector>

namespace mixtest {

// A message the view received; for WM_MIX_LEVEL_CHANGED the record it pointed to, read while the
// view handled the message (as the view reads it).
struct ViewMessage {
    unsigned msg = 0;
    platform::WPARAM wParam = 0;
    platform::LPARAM lParam = 0;
    int nOutput = -1;
    int nInput = -1;
};

class TestView : public platform::Window, public CMixPageView {
    Q_OBJECT

public:
    explicit TestView(QWidget* parent = nullptr);
    ~TestView() override;

    std::vector<ViewMessage> messages;
    int command98 = 0;
    std::vector<ViewMessage> of(unsigned msg) const;
    void clear() {
        messages.clear();
        command98 = 0;
    }

    platform::Window* ViewWindow() override { return this; }
    void SendCommand98() override { ++command98; }

protected:
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
};

// The parameter model with an empty current image, output 0 current, offline, the English
// interface and the curve flags clear; a data set over it; everything put back afterwards.
class ModelFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Level byte of input k (1-16) of output o in CurrentImage, read and written raw.
    static int ImageLevel(int o, int k);
    static void SetImageLevel(int o, int k, int level);
    // The byte at an absolute offset of CurrentImage.
    static int ImageByte(std::size_t offset);
    // The processor's level of input k into output o as a read's end leaves it: in the image
    // and in the output's record, nothing marked.
    void LoadLevel(int o, int k, int level);
    // CurrentImage as it stands, and whether it still is `was` byte for byte.
    static PresetImage Image();
    static bool ImageIs(const PresetImage& was);

    std::unique_ptr<CKTV_Data> data;
};

// A view with a mixer page laid out in it as the main view does: created from the template,
// pointers set, Initialize run, then shown.
class MixerFixture : public ModelFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds the view and the page in the language of ChineseUi.
    void BuildPage();

    std::unique_ptr<TestView> view;
    CMixInPutCom* page = nullptr;
};

// Runs the event loop until nothing is pending.
void pump();
// Runs the event loop for about ms milliseconds.
void pumpFor(int ms);
// Shows a top-level window, waits until it is exposed and active.
bool showActive(QWidget* top);
// Saves a picture under the test binary's screens/ folder for a person to look at.
bool saveScreen(QWidget* widget, const QString& name);

}  // namespace mixtest
