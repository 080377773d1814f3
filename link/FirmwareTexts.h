#pragma once
// The texts of the firmware update: the update dialog's tip line and the messages of the view,
// Chinese and English. FirmwareText picks the one of the interface language.
#include "model/Globals.h"

#include <QString>

struct FirmwareTextPair {
    const char* chinese;  // UTF-8
    const char* english;
};

inline QString FirmwareText(const FirmwareTextPair& text) {
    return QString::fromUtf8(ChineseUi ? text.chinese : text.english);
}

// Tip line.
inline constexpr FirmwareTextPair TipConnectedUsb{"连接Usb", "Connected Usb"};
inline constexpr FirmwareTextPair TipConnectedNetwork{"连接网络", "Connected NetWork"};
inline constexpr FirmwareTextPair TipErasing{"擦除中......", "Erasing......"};
inline constexpr FirmwareTextPair TipUpdateBegins{"固件更新开始 请勿中断",
                                                  "Firmware update begins Do not interrupt"};
inline constexpr FirmwareTextPair TipProgramming{"数据传输中 请勿中断",
                                                 "Programming Do not interrupt"};
inline constexpr FirmwareTextPair TipUpdateDone{"更新完成", "Update successfully"};

// Messages.
inline constexpr FirmwareTextPair UpdateFileError{"更新文件错误!", "Update file error!"};
inline constexpr FirmwareTextPair UpdateDone{"更新完成", "Update successfully"};
inline constexpr FirmwareTextPair UpdateFailed{"固件更新失败", "The firmware update failed"};
