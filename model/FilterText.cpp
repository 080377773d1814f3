// CFilter: texts and the label the response graph writes beside a handle.
#include "model/Filter.h"

#include "model/Conversions.h"
#include "model/Globals.h"
#include "platform/Text.h"

namespace {

// ChineseUi is read afresh on each call, so a language switch shows in the next text built, while
// texts already handed out keep their language. Any nonzero value counts as Chinese.
bool Chinese() {
    return ChineseUi != 0;
}

}  // namespace

QString CFilter::GetFreqText() const {
    return QString::asprintf("%dHz", m_freq);
}

// A bypassed or switched-off band reads 0.0dB whatever m_gain holds, the same rule ShownGain
// applies to the handle, so text and handle agree.
QString CFilter::GetGainText() const {
    if (m_bypass != 0 || m_off != 0) return QStringLiteral("0.0dB");
    return GainDbToText(m_gain);
}

QString CFilter::GetBandwidthText() const {
    return platform::formatFixed(m_bandwidth, 2) + QStringLiteral("Oct");
}

// A code outside the Q table (a bad image) reads the nearest end of the table.
QString CFilter::QValueText() const {
    return QCodeToText(GetQCode());
}

QString CFilter::GetQText() const {
    return QValueText();
}

// An unknown family code gives a null string rather than a default name, so callers must cope with
// empty text.
QString CFilter::GetFamilyText() const {
    switch (m_family) {
        case kLinkwitzRiley:
            return Chinese() ? QStringLiteral("宁克-锐") : QStringLiteral("Link-Ril");
        case kButterworth:
            return Chinese() ? QStringLiteral("巴特沃斯") : QStringLiteral("Butter-W");
        case kBessel:
            return Chinese() ? QStringLiteral("贝塞尔") : QStringLiteral("Bessel");
        default:
            return {};
    }
}

// Shelves number their slopes differently from crossovers: code 0 is 6 dB here but 12 dB in
// GetSlopeText. ResponseShelf has coefficients for these same two codes.
QString CFilter::GetShelfSlopeText() const {
    switch (m_slope) {
        case 0:
            return QStringLiteral("6dB/Oct");
        case 1:
            return QStringLiteral("12dB/Oct");
        default:
            return {};
    }
}

// With m_twoSlope at 0, codes 0 to 6 mean 12 + 6 * code dB per octave, so code 3 reads 30dB/Oct.
// Code 0 is thus taken by 12 dB, and 6 dB and OFF need codes of their own.
QString CFilter::GetSlopeText() const {
    if (m_twoSlope == 0) {
        switch (m_slope) {
            case 0:
                return QStringLiteral("12dB/Oct");
            case 1:
                return QStringLiteral("18dB/Oct");
            case 2:
                return QStringLiteral("24dB/Oct");
            case 3:
                return QStringLiteral("30dB/Oct");
            case 4:
                return QStringLiteral("36dB/Oct");
            case 5:
                return QStringLiteral("42dB/Oct");
            case 6:
                return QStringLiteral("48dB/Oct");
            case kSlopeOff:
                return QStringLiteral("OFF");
            case kSlope6dB:
                return QStringLiteral("6dB/Oct");
            default:
                return {};
        }
    }
    // In the two-slope numbering code 1 means 24 dB, not 18. OrderCode makes the matching step for
    // the curve by turning this 1 into 2, so the two must change together.
    if (m_twoSlope == 1) {
        if (m_slope == 0) return QStringLiteral("12dB/Oct");
        if (m_slope == 1) return QStringLiteral("24dB/Oct");
    }
    return {};
}

QString CFilter::GetTypeText() const {
    switch (m_kind) {
        case kPeaking:
            return Chinese() ? QStringLiteral("参量均衡") : QStringLiteral("PEQ");
        case kLowShelf:
            return Chinese() ? QStringLiteral("低架") : QStringLiteral("Lo_Shf");
        case kHighShelf:
            return Chinese() ? QStringLiteral("高架") : QStringLiteral("Hi_Shf");
        default:
            return {};
    }
}

QString CFilter::GainPiece() const {
    if (m_bypass != 0 || m_off != 0) return QStringLiteral("0.0");
    return platform::formatFixed(m_gain, 1);
}

// The text is built in m_label, then returned. A kind without a case leaves m_label alone, so the
// previous label comes back.
QString CFilter::GetDescription() {
    switch (m_kind) {
        case kPeaking:
            // The gain-only text fits the 66 pixel label UpdateBandHandle normally lays out while
            // m_eqBypass is set; the full text gets 176.
            if (m_eqBypass != 0) {
                m_label = GainPiece() + QStringLiteral("dB");
            } else {
                m_label = QString::asprintf("%d", m_freq) + QStringLiteral("Hz ") + QValueText() +
                          QStringLiteral("Q ") + GainPiece() + QStringLiteral("dB");
            }
            break;
        case kLowShelf:
        case kHighShelf:
            m_label = (m_kind == kLowShelf ? QStringLiteral("Lo ") : QStringLiteral("Hi ")) +
                      QString::asprintf("%d", m_freq) + QStringLiteral("Hz ") +
                      GetShelfSlopeText() + QStringLiteral(" ") + GainPiece() +
                      QStringLiteral("dB");
            break;
        case kHighPass:
        case kLowPass:
            // OFF is tested first because a crossover that is off still holds a frequency, which
            // must not be shown.
            if (m_slope == kSlopeOff) {
                m_label = Chinese() ? QStringLiteral("关闭") : QStringLiteral("OFF");
            } else {
                m_label = QString::asprintf("%d", m_freq) + QStringLiteral("Hz ");
            }
            break;
        default:
            break;
    }
    return m_label;
}
