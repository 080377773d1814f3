/*
 * Feeds a frame to the link in HID reports through one read position, which also decides when the
 * end marks and the pending state count.
 */
#include "model/SendData.h"

#include <algorithm>
#include <utility>

void CSendData::SetData(std::vector<std::uint8_t> frame) {
    m_data = std::move(frame);
    // Without this a replaced frame would be cut from the old position.
    m_readPos = 0;
}

int CSendData::NextChunk(HidReport& report) {
    const int length = GetLength();
    if (m_readPos >= length) return 0;
    report.fill(0);
    // A 100-byte frame gives 64 bytes, then 36.
    const int count = std::min<int>(length - m_readPos, static_cast<int>(HidReportPayload));
    std::copy_n(m_data.begin() + m_readPos, count, report.begin() + 1);
    m_readPos += count;
    return 1;
}

int CSendData::GetReadEnd(int linkType) const {
    if (linkType != 0) return m_readEnd;
    return m_readPos == GetLength() ? m_readEnd : 0;
}

int CSendData::GetWriteEnd(int linkType) const {
    if (linkType != 0) return m_writeEnd;
    return m_readPos >= GetLength() ? m_writeEnd : 0;
}

int CSendData::IsPending(int linkType) const {
    if (linkType == 0) return m_readPos < GetLength() ? 1 : 0;
    return m_pending;
}
