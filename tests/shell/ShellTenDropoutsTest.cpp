// A network module that drops out ten times in a row, each time coming back as it was: the user
// goes on editing through it all with the real fields (a band frequency stepped several times in
// a row while online, which the program hands the processor in halving or doubling steps; a band
// gain and the output's level while away). No way back may take the processor for one that came
// back with other settings, and afterwards the editor equals the processor with every edit the
// user made on it. When the processor comes back restarted with other settings at the last
// dropout, the user is told of exactly the changes the restart lost.
#include "tests/shell/ShellWayBackSupport.h"

#include "controls/value/NumEdit.h"
#include "model/KTV_Data.h"
#include "panels/OutputDlg.h"
#include "platform/Clock.h"
#include "shell/CutTransfers.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <cstddef>
#include <cstring>
#include <iostream>
#include <string>

using namespace shelltest;

namespace {

constexpr int kDropouts = 10;
constexpr int kFreqBand = 3;  // output 1's band 4: its frequency is stepped online
constexpr int kGainBand = 5;  // output 1's band 6: its gain is typed while away
constexpr double kAwayMs = 8000;
constexpr double kOnlineMs = 4000;

// Counts the read-back line's comings and goings: a way back's read-back has ended once the line
// that showed for it has gone.
class ReadBackLineWatch : public QObject {
public:
    ReadBackLineWatch() { qApp->installEventFilter(this); }
    ~ReadBackLineWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;
    int gone = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
        auto* label = qobject_cast<QLabel*>(watched);
        if (!label || label->text() != CCutTransfers::ReadBackLineText()) return false;
        ++(event->type() == QEvent::Show ? shown : gone);
        return false;
    }
};

bool SpeaksOfOtherSettings(const QString& text) {
    static const QRegularExpression other(
        QStringLiteral("other settings|lacks \\d+ of your changes|设置不同|缺少您的"));
    return other.match(text).hasMatch();
}

class TenDropouts : public WayBackFixture {
protected:
    void SetUp() override {
        SimViewFixture::SetUp();
        CurrentOutputIndex = 0;
        simulator.setLogger([this](const sim::SimExchange& e) { NoteStatusPoll(e); });
    }
    void TearDown() override {
        simulator.setLogger({});
        SimViewFixture::TearDown();
    }

    QLineEdit* PanelField(int id) {
        auto* edit = qobject_cast<CNumEdit*>(view->OutputPanel()->child(id));
        return edit ? edit->editControl() : nullptr;
    }
    // Types into a field and commits it with Return. A field asked for the focus while its window
    // is held never gets it, so it is asked again once the window takes input.
    void TypeInto(QLineEdit* line, const QString& typed) {
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(waitUntil([&] {
            if (!line->hasFocus() && view->isEnabled() && !TransferHolds() &&
                QApplication::activeModalWidget() == nullptr) {
                QApplication::setActiveWindow(view->window());
                line->setFocus(Qt::MouseFocusReason);
            }
            return line->hasFocus();
        })) << "the field never took the focus";
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    void WaitProgramMs(double ms) {
        const double until = platform::Clock::nowMs() + ms;
        waitUntil([&] { return platform::Clock::nowMs() >= until; }, 120000);
    }

    std::string Difference() {
        const sim::SimDeviceState s = simulator.state();
        const PresetImage e = view->GetData()->EditorImage();
        std::string out;
        for (int o = 0; o < OutputBlockCount; ++o) {
            const auto a = RecordBytes(e.outputs[o]);
            const auto b = RecordBytes(s.current.outputs[o]);
            for (std::size_t i = 0; i < a.size(); ++i)
                if (a[i] != b[i])
                    out += "output " + std::to_string(o + 1) + " byte " + std::to_string(i) + ": " +
                           std::to_string(a[i]) + " vs " + std::to_string(b[i]) + "; ";
        }
        return out;
    }
};

// What the user's last edits left in the editor, to be found on the processor.
struct Edited {
    BandRecord freqBand{};
    BandRecord gainBand{};
    std::uint16_t level = 0;
};

}  // namespace

TEST_F(TenDropouts, TenDropoutsInARowKeepEveryEditAndTellOnlyWhatARestartLost) {
    struct Row {
        const char* name;
        bool restartedAtLast;  // the processor comes back restarted at the last dropout
    };
    const Row rows[] = {{"back as it was each time", false},
                        {"restarted with other settings at the last dropout", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TearDown();
        SetUp();
        simulator.clearFaults();
        simulator.setState(sim::SimDeviceState::Factory());
        ASSERT_NO_FATAL_FAILURE(StartOnlineAtATenth());
        MessageBoxWatcher boxes(platform::IDNO);
        ReadBackLineWatch line;

        QLineEdit* freq = PanelField(COutputDlg::kBandIds.freq + kFreqBand);
        QLineEdit* gain = PanelField(COutputDlg::kBandIds.gain + kGainBand);
        QLineEdit* level = PanelField(COutputDlg::IDC_LEVEL);
        Edited edited;
        const auto look = [&] {
            const PresetImage e = view->GetData()->EditorImage();
            edited.freqBand = e.outputs[0].bands[kFreqBand];
            edited.gainBand = e.outputs[0].bands[kGainBand];
            edited.level = e.outputs[0].level.get();
        };
        const sim::SimDeviceState factory = sim::SimDeviceState::Factory();
        QString lastFreq;
        // Online: the band's frequency stepped several times in a row, each step a jump the
        // program hands over in halving or doubling steps.
        const auto stepFrequency = [&](int dropout) {
            for (const int hz : {950, 240, 7600}) {
                lastFreq = QString::number(hz + 10 * dropout);
                TypeInto(freq, lastFreq);
            }
            look();
        };
        int lostByRestart = 0;

        stepFrequency(0);
        if (HasFatalFailure()) return;
        for (int dropout = 1; dropout <= kDropouts; ++dropout) {
            SCOPED_TRACE(testing::Message() << "dropout " << dropout);
            const bool restart = row.restartedAtLast && dropout == kDropouts;
            StopServer();
            // Away: a band gain and the output's level, other values each time.
            TypeInto(gain, QString::number(dropout % 2 ? 6 : 3));
            TypeInto(level, QString::number(dropout % 2 ? -10 : -6));
            look();
            if (HasFatalFailure()) return;
            WaitProgramMs(kAwayMs);
            const int lines = line.shown;
            if (restart) {
                // The processor the module reaches restarted with other settings: output 1's
                // level, both bands and the outputs 3-8's levels differ from what the user set.
                simulator.edit([&](sim::SimDeviceState& s) {
                    s.current.outputs[0] = factory.current.outputs[0];
                    s.current.outputs[0].level.set(77);
                    for (int o = 2; o < OutputBlockCount; ++o)
                        s.current.outputs[o].level.set(static_cast<std::uint16_t>(300 + 11 * o));
                });
                // The user's changes it no longer holds: the stepped frequency, the gain, the
                // level.
                lostByRestart = 3;
            }
            RestartServer();
            ASSERT_TRUE(waitUntil([&] { return line.shown > lines; }, 60000))
                << "no way back read the processor back; boxes "
                << boxes.texts().join(" | ").toStdString();
            ASSERT_TRUE(waitUntil(
                [&] {
                    return line.gone >= line.shown && view->IsConnected() && DeviceOnline &&
                           QApplication::activeModalWidget() == nullptr;
                },
                60000))
                << "the way back's read-back never ended";
            if (dropout == kDropouts) break;
            // Online again: the frequency stepped, and the next dropout 4 s after the read-back.
            const double readBackEnded = platform::Clock::nowMs();
            stepFrequency(dropout);
            if (HasFatalFailure()) return;
            WaitProgramMs(readBackEnded + kOnlineMs - platform::Clock::nowMs());
        }

        // Settled: online, the boxes answered, the link quiet.
        ASSERT_TRUE(waitUntil(
            [&] {
                return view->IsConnected() && DeviceOnline && view->isEnabled() &&
                       !TransferHolds() && QApplication::activeModalWidget() == nullptr;
            },
            60000));
        waitUntil([&] { return PresetAgrees(); }, 20000);
        SettleLink();
        const sim::SimDeviceState after = simulator.state();
        QStringList other;
        for (const QString& t : boxes.texts())
            if (SpeaksOfOtherSettings(t)) other << t;
        std::cout << "[ten dropouts] " << row.name << ": agree " << PresetAgrees() << ", boxes \""
                  << other.join(" | ").toStdString() << "\"" << std::endl;

        EXPECT_TRUE(PresetAgrees()) << Difference();
        const OutputBlock& out = after.current.outputs[0];
        if (!row.restartedAtLast) {
            EXPECT_TRUE(other.isEmpty()) << other.join(" | ").toStdString();
            EXPECT_EQ(freq->text(), lastFreq) << "the frequency field lost the last step";
            EXPECT_EQ(std::memcmp(&out.bands[kFreqBand], &edited.freqBand, sizeof(BandRecord)), 0)
                << "the stepped frequency is not the user's on the processor";
            EXPECT_EQ(std::memcmp(&out.bands[kGainBand], &edited.gainBand, sizeof(BandRecord)), 0)
                << "the gain typed while away is not on the processor";
            EXPECT_EQ(out.level.get(), edited.level) << "the level typed while away";
        } else {
            // Told once, of the changes the restart lost; No keeps the processor's settings.
            EXPECT_EQ(other.size(), 1) << other.join(" | ").toStdString();
            EXPECT_EQ(CountToldOtherSettings(other), lostByRestart)
                << other.join(" | ").toStdString();
            EXPECT_EQ(out.level.get(), 77);
            EXPECT_EQ(std::memcmp(&out.bands[kFreqBand],
                                  &factory.current.outputs[0].bands[kFreqBand], sizeof(BandRecord)),
                      0);
        }
    }
}
