#pragma once
// The application: the program's start-up and shutdown. Start-up fills the parameter model with
// its defaults, creates the shared fonts, brush and speaker menu, chooses the interface language
// from the system locale, creates the main window and opens the one document, whose view builds
// the whole user interface and starts the connection. Shutdown is the view's (its exit button,
// or the window closing); ExitInstance then gives back what start-up took.
//
// Usage (app/main.cpp):
//   CLTM372App::PrepareProcess();          // before the QApplication
//   QApplication qt(argc, argv);
//   CLTM372App app;
//   if (!app.InitInstance(qt.arguments())) return 0;
//   const int rc = qt.exec();
//   return app.ExitInstance(rc);
#include "shell/LTM372View.h"
#include "shell/RecentFileList.h"

#include <QPointer>
#include <QStringList>

#include <memory>

class CChildFrame;
class CLTM372Doc;
class CMainFrame;

class CLTM372App {
public:
    explicit CLTM372App(CLinkServices services = {});
    // Closes the main window if it is still there (the view cleans up), then the document goes.
    ~CLTM372App();
    CLTM372App(const CLTM372App&) = delete;
    CLTM372App& operator=(const CLTM372App&) = delete;

    // Process settings that must be in place before the QApplication exists: every layout and
    // font of the program is measured as on a 96-dots-per-inch screen, whatever the screen is
    // (Qt's high-DPI scaling still scales the whole window to the screen).
    static void PrepareProcess();

    // The start-up sequence; false when the program is to end without a window.
    bool InitInstance(const QStringList& arguments);
    // Gives back what start-up took; returns the exit code it is given.
    int ExitInstance(int exitCode = 0);

    // The command-line switches "RegServer" and "UnregServer" (after "-" or "/", in any letter
    // case, as the last thing on the line) end the program at once: it registers nothing.
    // False for them, true otherwise.
    static bool InitATL(const QStringList& arguments);

    // 1 when the system's locale is Chinese (PRC).
    static int SystemLocaleIsChinese();

    CMainFrame* MainFrame() const;
    CChildFrame* ChildFrame() const;
    CLTM372View* View() const;
    CLTM372Doc* Document() const { return m_pDocument.get(); }
    const CRecentFileList& RecentFiles() const { return m_RecentFiles; }

private:
    // Creates the document, the child frame and the view, and runs the view's initial update.
    bool OpenNewDocument();

    CLinkServices m_services;
    std::unique_ptr<CLTM372Doc> m_pDocument;
    QPointer<CMainFrame> m_pMainFrame;
    QPointer<CChildFrame> m_pChildFrame;
    QPointer<CLTM372View> m_pView;
    CRecentFileList m_RecentFiles;
    bool m_bInitialised = false;
};
