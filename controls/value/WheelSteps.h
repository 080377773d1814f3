#pragma once
// Turns wheel deltas into whole notches. Touchpads and fine wheels send deltas far below a notch
// (120); the part of a delta that makes no whole notch is kept for the next delta in the same
// direction, so that small deltas add up to the steps a wheel would give. Turning back drops what
// was left over the other way.
//
// User-interface thread only (each control keeps its own).

class CWheelSteps {
public:
    static constexpr int kNotch = 120;

    // The whole notches gathered with this delta: positive away from the user, negative toward.
    int Add(int delta) {
        if ((delta > 0 && m_nRemainder < 0) || (delta < 0 && m_nRemainder > 0)) m_nRemainder = 0;
        const long long total = static_cast<long long>(m_nRemainder) + delta;
        const long long notches = total / kNotch;  // truncated toward zero
        m_nRemainder = static_cast<int>(total - notches * kNotch);
        return static_cast<int>(notches);
    }
    int Remainder() const { return m_nRemainder; }

private:
    int m_nRemainder = 0;
};
