#pragma once
// Routes text that arrives in an edit without being typed (Ctrl+V, Shift+Insert, the middle
// button's selection paste, a drop) through the edit's typing filter: the owner gets the text and
// types it as if each character had been keyed, so nothing reaches the edit that typing could not
// put there. Installed on the edit's inner QLineEdit; the edit's context menu is switched off
// because its Paste cannot be routed.
//
// User-interface thread only.
#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;

class CEditPasteFilter : public QObject {
    Q_OBJECT

public:
    using TypeText = std::function<void(const QString&)>;

    // Installs itself on the edit (and is owned by it).
    CEditPasteFilter(QLineEdit* edit, TypeText typeText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edit;
    TypeText m_typeText;
};
