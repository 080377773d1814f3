#pragma once
// A horizontal level meter of twelve segments: nine green ones, then amber, orange and red warning
// segments. A packed level byte says how many of the green part are lit (low four bits, 0-9; 10-15
// leave the green part as it is) and which warning segments are lit (0x40 amber, 0x20 orange,
// 0x10 red). A level that lights the same segments as the last painted one paints nothing.
#include "platform/Gdi.h"
#include "platform/Window.h"

#include <array>
#include <cstdint>

class CSLamp : public platform::Window {
    Q_OBJECT

public:
    static constexpr int SegmentCount = 12;
    static constexpr int GreenCount = 9;
    static constexpr platform::COLORREF GreenColor = platform::RGB(0, 200, 51);
    static constexpr platform::COLORREF AmberColor = platform::RGB(255, 204, 74);
    static constexpr platform::COLORREF OrangeColor = platform::RGB(255, 127, 39);
    static constexpr platform::COLORREF RedColor = platform::RGB(237, 0, 0);
    static constexpr platform::COLORREF UnlitColor = platform::RGB(102, 102, 102);
    static constexpr platform::COLORREF BackColor = platform::RGB(127, 127, 127);

    explicit CSLamp(QWidget* parent = nullptr);
    ~CSLamp() override;

    // Reads the client rectangle and sizes the segments (width: client width / 13); call once the
    // window has its size, before it is first painted.
    void InitLayout();
    void SetLevel(std::uint8_t level);
    // All segments off, painted at once.
    void Clear();

    bool IsLit(int segment) const;
    int SegmentWidth() const { return m_nSegWidth; }
    int SegmentHeight() const { return m_nSegHeight; }
    // Segment i's rectangle as painted (less its top row).
    platform::CRect SegmentRect(int segment) const;
    static platform::COLORREF SegmentColor(int segment);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintSegments();

    platform::CRect m_rcSegment;
    platform::CRect m_rcClient;
    int m_nSegWidth = 0;
    int m_nSegHeight = 0;
    std::array<bool, SegmentCount> m_lit{};
    std::array<bool, SegmentCount> m_shown{};
    bool m_bRepaint = true;
};
