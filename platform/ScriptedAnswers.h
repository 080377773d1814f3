#pragma once
// Answers for modal user interface, scripted by tests. A test pushes the answers it wants in
// order; the message box and the file choosers take the next answer of their kind before they
// would show anything. With no answer queued for a kind, the real modal window appears.
//
// What an answer holds is the consumer's business: the message box takes the button id as an
// int, the file choosers take the chosen path as a QString (an empty or null value: cancelled).
#include <QString>
#include <QVariant>

namespace platform {

class ScriptedAnswers {
public:
    // The kinds the system's modal windows ask for.
    static inline const QString KindMessageBox = QStringLiteral("messagebox");
    static inline const QString KindOpenFile = QStringLiteral("openfile");
    static inline const QString KindSaveFile = QStringLiteral("savefile");

    // Queues an answer at the end of the kind's queue. Any thread.
    static void push(const QString& kind, const QVariant& answer);

    // Takes the oldest queued answer of the kind into *out (out may be null). False, *out
    // untouched, when none is queued.
    static bool take(const QString& kind, QVariant* out);

    // Answers still queued for the kind.
    static int pending(const QString& kind);

    // Drops every queued answer of every kind.
    static void clear();
};

// The consumers' entry point: ScriptedAnswers::take.
inline bool takeAnswer(const QString& kind, QVariant* out) {
    return ScriptedAnswers::take(kind, out);
}

}  // namespace platform
