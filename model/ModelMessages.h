#pragma once
// Window messages that the parameter model posts to the view. The model knows the view only as a
// platform::WindowRef it was given; these are the numbers the view's message map handles. The
// link's own message list lives above the model (link/) and includes this header rather than
// numbering these messages a second time.
#include "platform/Window.h"

// The change scan renamed the current preset "Custom" (or wants its name sent again): the view
// shows "Custom" and asks for the name write. wParam 0, lParam 0; always posted, never sent.
inline constexpr unsigned WM_PRESET_CUSTOM = 0x4A2;
