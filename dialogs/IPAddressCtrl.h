#pragma once
// The address field of a network address: four number fields (0-255) separated by dots, as the
// system's IP-address control shows it. Typing a dot or filling three digits moves on to the next
// field. A field the user changes tells the parent by WM_NOTIFY IPN_FIELDCHANGED with an
// NMIPADDRESS (the field and its value).
//
// User-interface thread only.
#include "controls/value/ControlMessages.h"
#include "platform/Window.h"

#include <QString>

#include <array>

class QLineEdit;

inline constexpr unsigned IPN_FIELDCHANGED = static_cast<unsigned>(-860);

struct NMIPADDRESS {
    NMHDR hdr;
    int iField = 0;
    int iValue = 0;
};

class CIPAddressCtrl : public platform::Window {
    Q_OBJECT

public:
    static constexpr int kFields = 4;

    explicit CIPAddressCtrl(QWidget* parent = nullptr);
    ~CIPAddressCtrl() override;

    // "a.b.c.d"; a blank field reads as 0.
    QString GetWindowText() const;
    // Takes a dotted address; fields that are not numbers of 0-255 are left blank.
    void SetWindowText(const QString& text);
    QLineEdit* Field(int i) const;
    // Whether the keyboard focus is in one of the fields.
    bool HasFieldFocus() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnFieldEdited(int i);
    void LayoutFields();

    std::array<QLineEdit*, kFields> m_fields{};
};
