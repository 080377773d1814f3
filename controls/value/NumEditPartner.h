#pragma once
// What a numeric edit asks of its partner control: a skin slider (controls/skin/BitmapSlider)
// whose focused look follows the edit, so that the user sees which slider the typed value moves.
//
// The slider implements this interface beside its window class:
//
//     class CBitmapSlider : public platform::Window, public CNumEditPartner {
//         void SetFocusState(bool focused) override;  // redraw only when the flag changes
//     };
//
// and the panel calls CNumEdit::SetPartner(&slider). The edit calls SetFocusState(true) when it
// gains the keyboard focus and SetFocusState(false) when it loses it. The edit borrows the
// partner: when the partner is also a QObject (a window), the edit notices its destruction and
// stops calling it; otherwise the panel keeps it alive as long as the edit or unsets it with
// SetPartner(nullptr).
class CNumEditPartner {
public:
    virtual void SetFocusState(bool focused) = 0;

protected:
    ~CNumEditPartner() = default;
};
