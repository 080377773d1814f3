#pragma once
// The version dialog (template 269), opened from the system menu's "About": the program's
// picture, a fixed line, the software version and the version of the connected processor (empty
// while none has answered), and a button that closes it. Opening it ends the firmware mode of the
// link.
//
// User-interface thread only.
#include "platform/Dialog.h"

class CVersionDlg : public platform::Dialog {
    Q_OBJECT

public:
    static constexpr int IDD = 269;
    static constexpr int IdPicture = 2065;
    static constexpr int IdLink = 1895;
    static constexpr int IdFixedLine = 1894;
    static constexpr int IdHelp = 8802;
    static constexpr int IdSoftwareVersion = 1875;
    static constexpr int IdEmptyLine = 1876;
    static constexpr int IdDeviceVersion = 1877;
    static constexpr int IdClose = 1874;
    static constexpr int kPicture = 275;

    explicit CVersionDlg(QWidget* parent = nullptr);
    ~CVersionDlg() override;

protected:
    bool onInitDialog() override;
    bool onCommand(unsigned id, unsigned code, platform::LPARAM lParam) override;
};
