#pragma once
// Window messages that cross the device link, the view and the dialogs. One list, so that the
// command engine, the transports, the watchdog and the view agree on every number. wParam and
// lParam are noted where the receiver reads them.
#include "model/ModelMessages.h"  // WM_PRESET_CUSTOM (0x4A2, 0, 0), posted by the change scan

// ---- Replies dispatched by the command engine -------------------------------------------------
inline constexpr unsigned WM_DEVICE_OUTPUTS_READ = 0x46E;   // slot, 0
inline constexpr unsigned WM_DEVICE_MEMORIES_READ = 0x46F;  // 6, 0
inline constexpr unsigned WM_DEVICE_SETTINGS_READ = 0x470;  // 0 or 1, 0
inline constexpr unsigned WM_DEVICE_TABLE_READ = 0x471;     // 0, byte count
// system command 2 or 5, 0: its answer is in DeviceSystemUnits (sent, not posted)
inline constexpr unsigned WM_DEVICE_UNIT_READ = 0x472;
inline constexpr unsigned WM_FIRMWARE_REQUIRED = 0x4A0;  // 0, 0
inline constexpr unsigned WM_DEVICE_VERSION = 0x4A1;     // 0, 0

// ---- Link state -------------------------------------------------------------------------------
// 0; lParam 0, 2 (network: no valid reply in time), 3 (serial) or
// LinkFailedWriteAnsweredElsewhere. The handler tells only the last apart.
inline constexpr unsigned WM_LINK_FAILED = 0x49A;
// The head's send attempts ran out on a write whose last wait brought answers meant for other
// requests alone (CKTVCommand::HeadWriteAnsweredElsewhere): the processor is there, but never
// acknowledges the write under its own address.
inline constexpr int LinkFailedWriteAnsweredElsewhere = 4;
inline constexpr unsigned WM_USB_LINK_UP = 0x49C;       // 0, 0 (the view's start-up timer)
inline constexpr unsigned WM_NET_LINK_UP = 0x49D;       // 0, 0 (after a network connect)
inline constexpr unsigned WM_DEVICE_REACHABLE = 0x5F4;  // 0, 0 (network watchdog)
// 0, 0: the I/O worker bridged a drop by its own reconnect; what the processor holds is unknown.
inline constexpr unsigned WM_NET_RECONNECTED = 0x49B;
// 0, clock ms (platform::Clock::nowMs): the I/O worker found its connection dead (closed, reset,
// or silent for the reply time) and bridges it; nothing comes until its reconnect is through.
inline constexpr unsigned WM_NET_QUIET = 0x49F;
// ticket, connected: a network connect of the connection manager has ended (its OnConnectDone
// tells whether the ticket still counts, and acts on it).
inline constexpr unsigned WM_NET_CONNECT_DONE = 0x5F6;
inline constexpr unsigned WM_WIFI_RESET_RESULT = 0x52C;  // 0, 1 acknowledged or 0
inline constexpr unsigned WM_NET_DATA = 0x658;           // 0, received byte count

// ---- Firmware update --------------------------------------------------------------------------
inline constexpr unsigned WM_TRANSFER_IDLE = 0x496;       // 0, 1 after writing, 0 after reading
inline constexpr unsigned WM_FIRMWARE_UPDATED = 0x497;    // 0, 0x39
inline constexpr unsigned WM_FIRMWARE_FAILED = 0x49E;     // 0, 0
inline constexpr unsigned WM_UPDATE_POLL_RESULT = 0x4C8;  // 0, 1 or 0 (to the update dialog)

// ---- Presets and controls ---------------------------------------------------------------------
inline constexpr unsigned WM_PRESETS_LOADED = 0x5F5;  // 0, 0 (after a preset file load)
// WM_BITBUTTON_RCLICK (0x4DD) is a control's message: controls/value/ControlMessages.h.
