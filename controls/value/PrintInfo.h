#pragma once
// What a print job tells each of its steps: the printer, the page range, the page being printed
// and the rectangle the step draws in (the painter's units, origin at the printable area's
// top-left). Shared by the list printing and the grid's printing.
#include "platform/Gdi.h"

class QPrinter;

struct CPrintInfo {
    static constexpr int kNoPageCount = 0xFFFF;

    int m_nMinPage = 1;
    int m_nMaxPage = kNoPageCount;
    int m_nCurPage = 1;
    bool m_bContinuePrinting = true;
    platform::CRect m_rectDraw;
    // The job's printer and the pages the print dialog asked for.
    QPrinter* m_pPrinter = nullptr;
    int m_nFromPage = 1;
    int m_nToPage = kNoPageCount;

    int GetMinPage() const { return m_nMinPage; }
    int GetMaxPage() const { return m_nMaxPage; }
    void SetMinPage(int n) { m_nMinPage = n; }
    void SetMaxPage(int n) { m_nMaxPage = n; }
};
