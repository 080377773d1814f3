#pragma once
// The list inside a drop-list popup (CDropWnd): an owner-drawn list box with dark entries and a
// teal highlight that follows the mouse. Entries may be group headings, drawn bold and centred
// with a rule after them; a heading cannot be chosen.
//
// It behaves as a single-selection list box that notifies its parent: a selection change made by
// the user (a left click, released over the list, or a navigation key) sends WM_COMMAND with
// LBN_SELCHANGE to the parent Window. Moving the mouse over the list only moves the selection and
// notifies nothing. Selections made by the program (SetCurSel) notify nothing either.
//
// An arrow key (or any key the list steps by) held down steps by its repeats; once something takes
// the input away (the list disabled or hidden, its window blocked by a modal box or taken by a
// transfer's hold, see controls/value/GestureCut.h), the repeats step nothing until the key is
// pressed again: the hand that held it is no longer choosing in this list. So it is in a list
// opened again (or for the first time): only the key last pressed while it is open steps by its
// repeats, whichever way the presses and the cut went before.
//
// Indices are 0-based; an index the list does not have is refused with LB_ERR and changes nothing.
#include "controls/value/GestureCut.h"
#include "controls/value/WheelSteps.h"
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <QFont>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QScrollBar;

// What the list keeps of an entry besides its text.
struct DropListItem {
    std::uint8_t heading = 0;  // 1: the entry heads a group
    platform::COLORREF textColor = platform::RGB(255, 255, 255);
    platform::COLORREF highlightTextColor = platform::RGB(255, 255, 255);
};

class CDropList : public platform::Window {
    Q_OBJECT

public:
    static constexpr int LB_ERR = -1;
    // The list's control id inside its popup.
    static constexpr int ListId = 1825;
    // Item height from creation until a font is given.
    static constexpr int DefaultItemHeight = 16;

    static constexpr platform::COLORREF BackgroundColor = platform::RGB(27, 34, 50);
    static constexpr platform::COLORREF DefaultHighlightColor = platform::RGB(13, 133, 138);

    explicit CDropList(QWidget* parent = nullptr);
    ~CDropList() override;

    // ---- entries ----
    // Appends a white, non-heading entry; returns its index. The first entry opens group 1; when
    // the second arrives, the remembered index is selected.
    int AddString(const QString& text);
    // As AddString, at the index (-1: at the end); LB_ERR for an index beyond the end.
    int InsertString(int index, const QString& text);
    // Appends an entry of a group: a group number of the group count + 1 makes the entry the
    // heading of a new group; a larger number is refused (-1). Returns the new index.
    int AddGroupItem(const QString& text, int group, platform::COLORREF textColor,
                     platform::COLORREF highlightTextColor);
    // Deletes an entry, or a heading with every entry up to the next heading. Returns the number
    // of entries left, LB_ERR for an index outside the list.
    int DeleteString(int index);
    // Empties the list: no entries, no groups, remembered index 0.
    void ResetContent();

    int GetCount() const { return static_cast<int>(m_texts.size()); }
    QString GetText(int index) const;
    // The record of an entry, or null.
    const DropListItem* GetItem(int index) const;
    // The record of the entry selected (or drawn) last; null when there is none.
    const DropListItem* CurrentItem() const;
    int GroupCount() const { return m_nGroupCount; }

    // ---- selection ----
    int GetCurSel() const { return m_nCurSel; }
    // Selects the entry and scrolls it into view; -1 clears the selection. LB_ERR (and nothing
    // changes) for another index outside the list. Notifies nothing.
    int SetCurSel(int index);
    // The index last chosen in the list (kept by its owner).
    void SetSelIndex(int index) { m_nSelIndex = index; }
    int GetSelIndex() const { return m_nSelIndex; }
    // Where the pointer was when the user changed the selection with the mouse; empty when the
    // last change came from the keyboard.
    std::optional<QPoint> SelectionPointer() const { return m_selPointer; }

    // ---- look ----
    // The first call only: the item font (borrowed) and window font, a bold copy for headings and
    // the item height. cellHeight is the font's cell height as it was asked for; 0 takes the
    // height Qt measures.
    void SetFont(const QFont* font, int cellHeight = 0);
    const QFont* ItemFont() const { return m_pItemFont; }
    // The height of every row: the height set (or the font's cell), or more while an entry's text
    // is drawn in a face whose line is taller than the item font's own. Chinese text falls back
    // to the CJK face, whose characters reach above and below Arial's cell: its rows take that
    // face's whole line, so that no character is cut at a row's edges.
    // A hidden list measures its entries only when the height is asked for (here, or by the
    // geometry below): entries replaced before that never draw their face in.
    int GetItemHeight() const { return rowHeight(); }
    void SetItemHeight(int height);
    // Background and border colour of the entries; colour of the highlight.
    void SetItemColor(platform::COLORREF color);
    void SetHighlightColor(platform::COLORREF color);

    // ---- geometry and scrolling ----
    int GetTopIndex() const { return m_nTopIndex; }
    void SetTopIndex(int index);
    // The entry's rectangle in client coordinates (it may lie outside the visible area); empty
    // for an index outside the list.
    platform::CRect GetItemRect(int index) const;
    // The entry under a client point, or -1.
    int ItemFromPoint(QPoint point) const;
    bool IsScrollBarVisible() const;
    int VisibleRows() const;

signals:
    // The list lost the keyboard focus (the popup hides then).
    void focusLost();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void DrawItem(QPainter& painter, int index, bool highlighted);
    void AppendItem(const DropListItem& item, const QString& text);
    void insertAt(int index, const DropListItem& item, const QString& text);
    void removeRange(int first, int last);
    // A change of selection made by the user: select, then LBN_SELCHANGE to the parent.
    void userSelect(int index, std::optional<QPoint> pointer);
    void ensureVisible(int index);
    // The row height is to be found again from the height set and the lines the entries' texts
    // need: at once while the list is on screen, else when rowHeight is next asked.
    void fitItemHeight();
    int rowHeight() const;
    // The row height a text needs beyond the cell: its line when it is drawn in a face taller
    // than the item font's own, else 0.
    int lineHeight(const QString& text) const;
    void updateScrollBar();
    int clientWidth() const;

    int m_nGroupCount = 0;
    int m_nSelIndex = 0;
    std::vector<DropListItem> m_items;
    std::vector<QString> m_texts;
    int m_nCurrentItem = -1;  // the entry whose record is the current item record
    int m_nCurSel = -1;
    int m_nTopIndex = 0;
    mutable int m_nItemHeight = DefaultItemHeight;
    // The entries have not all been measured since the last change that needs it.
    mutable bool m_bHeightStale = false;
    // A selection made while hidden is brought into view when the list shows.
    bool m_bEnsureSelectionVisible = false;
    int m_nSetItemHeight = DefaultItemHeight;  // as set; the rows may need more
    const QFont* m_pItemFont = nullptr;
    QFont m_headingFont;
    bool m_bFontSet = false;
    platform::COLORREF m_crItem = BackgroundColor;  // border pen and background brush
    platform::COLORREF m_crHighlight = DefaultHighlightColor;
    bool m_bPressed = false;
    std::optional<QPoint> m_selPointer;
    QScrollBar* m_pScrollBar = nullptr;
    CWheelSteps m_wheel;
    CGestureCut m_cut;
    // The key last pressed while the list was open (0: none since it was shown): only its
    // repeats step; those of a key held from before it opened are another hand's.
    int m_nFollowedKey = 0;
};
