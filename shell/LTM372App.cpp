#include "shell/LTM372App.h"

#include "controls/skin/SplashWnd.h"
#include "link/DeviceEnvironment.h"
#include "model/Globals.h"
#include "model/ParameterImage.h"
#include "platform/Clock.h"
#include "platform/RegKey.h"
#include "shell/ChildFrm.h"
#include "shell/LTM372Doc.h"
#include "shell/MainFrm.h"
#include "shell/MessageBox.h"

#include <QLocale>

#include <cstdlib>

CLTM372App::CLTM372App(CLinkServices services) : m_services(std::move(services)) {}

CLTM372App::~CLTM372App() {
    // The view stops the worker and the watchdog as it goes; the data set it scans goes after.
    delete m_pMainFrame.data();
    m_pDocument.reset();
}

void CLTM372App::PrepareProcess() {
    // Fonts and the dialog units they give are those of a 96-dpi screen on every screen.
    qputenv("QT_FONT_DPI", "96");
}

bool CLTM372App::InitATL(const QStringList& arguments) {
    const QString line = arguments.mid(1).join(QLatin1Char(' '));
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != QLatin1Char('-') && line[i] != QLatin1Char('/')) continue;
        const QString rest = line.mid(i + 1);
        if (rest.compare(QLatin1String("UnregServer"), Qt::CaseInsensitive) == 0 ||
            rest.compare(QLatin1String("RegServer"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

int CLTM372App::SystemLocaleIsChinese() {
    const QLocale system = QLocale::system();
    return system.language() == QLocale::Chinese && system.territory() == QLocale::China ? 1 : 0;
}

bool CLTM372App::InitInstance(const QStringList& arguments) {
    if (m_bInitialised) return true;
    // The registration switches end the program before anything is shown.
    if (!InitATL(arguments)) return false;
    // As the framework's command line reads it: a program started for automation shows no
    // splash. Nothing shows one today; the flag is kept for whatever will.
    CSplashWnd::EnableSplashScreen(!arguments.contains(QStringLiteral("-Embedding")) &&
                                   !arguments.contains(QStringLiteral("/Embedding")) &&
                                   !arguments.contains(QStringLiteral("-Automation")) &&
                                   !arguments.contains(QStringLiteral("/Automation")));

    PerfFrequency = platform::Clock::perfFrequency();
    platform::RegKey root;
    root.create(QString());  // the settings root exists from the first start
    InitParameterModel();
    CreateUiFonts();
    ChineseUi = SystemLocaleIsChinese();
    CreateSharedBrush();
    LoadSpeakerMenu(kSpeakerMenuChinese);
    InitMessageBox();
    ApplyDeviceEnvironment();  // KQ715_DEVICE_ADDRESS / KQ715_DEVICE_PORT, e.g. the simulator

    m_pMainFrame = new CMainFrame();
    if (!m_pMainFrame->LoadFrame()) return false;
    if (!OpenNewDocument()) return false;

    // No menu bar; the main window, then the child frame filling it.
    m_pMainFrame->show();
    m_pChildFrame->ShowMaximized();
    m_pView->show();
    m_bInitialised = true;
    return true;
}

bool CLTM372App::OpenNewDocument() {
    // Command-line file names are ignored: the document is always a new, empty one.
    m_pDocument = std::make_unique<CLTM372Doc>();
    m_pDocument->OnNewDocument();
    m_pChildFrame = new CChildFrame(m_pMainFrame.data());
    m_pMainFrame->SetChildFrame(m_pChildFrame.data());
    m_pView = new CLTM372View(m_pDocument.get(), m_pChildFrame.data(), m_services);
    m_pChildFrame->SetView(m_pView.data());
    m_pView->OnInitialUpdate();
    return true;
}

int CLTM372App::ExitInstance(int exitCode) {
    delete m_pMainFrame.data();
    m_pDocument.reset();
    if (m_bInitialised) {
        ReleaseMessageBox();
        ReleaseUiFonts();
        m_bInitialised = false;
    }
    return exitCode;
}

CMainFrame* CLTM372App::MainFrame() const {
    return m_pMainFrame.data();
}

CChildFrame* CLTM372App::ChildFrame() const {
    return m_pChildFrame.data();
}

CLTM372View* CLTM372App::View() const {
    return m_pView.data();
}
