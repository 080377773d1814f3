#pragma once
// The processor preset dialog: a modal window (template 170) that lists the processor's six preset
// memories by number and name in a grid and recalls (mode 0, "Load"), stores under a name (mode 1,
// "Save As") or deletes (mode 2, "Delete") the one the user picks, through the main view's
// transfer operations. The mode sets the title, the action button's text and what the action
// button and a double click do; the grid's pop-up menu offers all three actions in every mode, and
// the Delete key deletes. The dialog stays open after an action; only its quit button and the
// close box end it (Enter and Escape do not).
//
// User-interface thread only.
#include "controls/grid/ComboGridCtrl.h"
#include "platform/Dialog.h"

#include <QString>

class CSettingsDialogView;

// Posted by the dialog to itself to run an action after the notification that asked for it: Save
// As, Load and Delete of the cell remembered for that action. wParam and lParam 0.
inline constexpr unsigned WM_PRESET_GRID = 0x590;

class CProgramDlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 170;
    static constexpr int IdAction = 2727;
    static constexpr int IdGrid = 2724;
    static constexpr int IdQuit = platform::IDCANCEL;

    enum Mode { ModeLoad = 0, ModeSaveAs = 1, ModeDelete = 2 };

    // Row and column of a grid cell; -1, -1 when none was remembered.
    struct Cell {
        int row = -1;
        int col = -1;
    };

    explicit CProgramDlg(QWidget* parent = nullptr);
    ~CProgramDlg() override;

    // Set by the opener before the modal run.
    CSettingsDialogView* m_pView = nullptr;
    int m_nMode = ModeLoad;

    CComboGridCtrl& Grid() { return m_Grid; }
    // The memory (1-6) the running action works on, and the name it stores or clears.
    int GetMemoryNumber() const { return m_nMemory; }
    const QString& GetNameText() const { return m_strName; }
    Cell GetSaveAsCell() const { return m_cellSave; }
    Cell GetLoadCell() const { return m_cellLoad; }
    Cell GetDeleteCell() const { return m_cellDelete; }

    // The actions on memory m_nMemory, as the triggers run them.
    void LoadPreset();
    void SavePreset();
    void DeletePreset();

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
    platform::LRESULT onMessage(unsigned msg, platform::WPARAM wParam,
                                platform::LPARAM lParam) override;
    bool preTranslateKey(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void DoDataExchange();
    void SetupGrid();
    void FillPresetNames();
    void ApplyLanguage();

    void OnActionButton();
    void OnGridDblClk(int row, int col);
    void OnGridCellDeleted(int row, int col);
    void OnGridEndEdit(int row, int col);
    void OnPresetGridSave();
    void OnPresetGridLoad();
    void OnPresetGridDelete();
    void OnUpdateMenuLoad();
    void OnUpdateMenuSaveAs();
    void OnUpdateMenuDelete();

    // A row that names a memory: 1 to 6 and within the grid.
    bool IsMemoryRow(int row) const;
    // Asks for a name for memory n and stores it when the user confirms.
    void PromptName(int n);
    // Memory n's stored name, trimmed; what the grid shows.
    static QString MemoryName(int n);
    static void Message(const QString& cn, const QString& en);

    CComboGridCtrl m_Grid;
    int m_nMemory = 1;
    QString m_strName;
    Cell m_cellSave;
    Cell m_cellLoad;
    Cell m_cellDelete;
};

// The open preset dialog, or null: set when the dialog opens, cleared by its opener after the
// modal run (and by the dialog's destruction). The progress window disables it during a transfer
// started from it.
extern CProgramDlg* OpenPresetDialog;

// The view's commands 720, 721 and 722: the dialog in mode 0, 1 or 2 over the view, run modally,
// OpenPresetDialog cleared afterwards. The result of the run is not used.
void RunPresetDialog(CSettingsDialogView* view, int mode);
