#pragma once
// How a text static lays out its window text from its style bits, shared by the labels that paint
// their own text (the transparent label, the hyperlink label).
#include "platform/Gdi.h"

#include <QString>

#include <cstdint>

class QPainter;

namespace skin {

// The ellipsis flags of DrawText that platform::drawText does not cover.
inline constexpr unsigned DT_PATH_ELLIPSIS = 0x4000;
inline constexpr unsigned DT_WORD_ELLIPSIS = 0x40000;

// Static style bits read here (SS_ENDELLIPSIS is 0x4000, SS_PATHELLIPSIS 0x8000, both together
// SS_WORDELLIPSIS).
inline constexpr std::uint32_t SS_PATHELLIPSIS = 0x8000;
inline constexpr std::uint32_t SS_ELLIPSISMASK = 0xC000;

// Notification codes of a static with SS_NOTIFY (WM_COMMAND to the parent, sent on the press).
inline constexpr unsigned STN_CLICKED = 0;
inline constexpr unsigned STN_DBLCLK = 1;

// The DrawText format of a static's style: 0x2 right-aligns, else 0x1 centres; SS_CENTERIMAGE
// gives one vertically centred line; SS_NOPREFIX turns off '&' prefixes; any ellipsis bit gives
// word ellipsis, 0x4000 also end ellipsis, 0x8000 also path ellipsis; the text wraps at words
// unless one of the bits 0xC20C is set.
unsigned StaticTextFormat(std::uint32_t style);

// DrawText with the flags above: the word and end ellipses shorten a line at its end, the path
// ellipsis in its middle; everything else as platform::drawText.
void DrawStaticText(QPainter& painter, const platform::CRect& rect, const QString& text,
                    unsigned dtFlags);

}  // namespace skin
