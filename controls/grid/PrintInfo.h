#pragma once
// What a print job tells each of its steps: the page range, the page being printed and the
// rectangle the step draws in (logical units of the page's mapping).
#include "platform/Gdi.h"

struct CPrintInfo {
    int m_nMinPage = 1;
    int m_nMaxPage = 0xFFFF;
    int m_nCurPage = 1;
    bool m_bContinuePrinting = true;
    platform::CRect m_rectDraw;

    int GetMinPage() const { return m_nMinPage; }
    int GetMaxPage() const { return m_nMaxPage; }
    void SetMinPage(int n) { m_nMinPage = n; }
    void SetMaxPage(int n) { m_nMaxPage = n; }
};
