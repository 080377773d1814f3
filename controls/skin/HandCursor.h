#pragma once
// The hand cursor of the skin controls (buttons, sliders, tabs, selectors): the program's cursor
// 213. Each control keeps its own copy and shows it over itself while its hand-cursor flag is
// on; without one it shows the arrow.
#include "platform/Resources.h"

#include <QCursor>

#include <optional>

inline constexpr int IDC_HAND_CURSOR = 213;

// Loads the hand cursor into a control's cursor slot. A slot that already holds a cursor keeps
// it. The slot stays empty when the resources hold no cursor 213. Returns whether the slot holds
// a cursor afterwards.
bool LoadHandCursor(std::optional<QCursor>& cursor,
                    const platform::Resources& res = platform::Resources::global());
