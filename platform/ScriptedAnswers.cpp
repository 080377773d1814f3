/*
 * Keeps one first-in, first-out queue of answers per kind, shared by the whole process. A single
 * mutex guards them all, and each public function holds it for its whole work on the queues.
 */
#include "platform/ScriptedAnswers.h"

#include <QHash>

#include <deque>
#include <mutex>

namespace platform {
namespace {

struct AnswerQueues {
    std::mutex mutex;
    QHash<QString, std::deque<QVariant>> byKind;
};

AnswerQueues& queues() {
    static AnswerQueues q;
    return q;
}

}  // namespace

void ScriptedAnswers::push(const QString& kind, const QVariant& answer) {
    auto& q = queues();
    std::lock_guard lock(q.mutex);
    q.byKind[kind].push_back(answer);
}

bool ScriptedAnswers::take(const QString& kind, QVariant* out) {
    auto& q = queues();
    std::lock_guard lock(q.mutex);
    auto it = q.byKind.find(kind);
    // A kind whose answers are used up keeps its empty queue, so both cases mean that nothing is
    // queued.
    if (it == q.byKind.end() || it->empty()) return false;
    if (out) *out = it->front();
    it->pop_front();
    return true;
}

int ScriptedAnswers::pending(const QString& kind) {
    auto& q = queues();
    std::lock_guard lock(q.mutex);
    auto it = q.byKind.constFind(kind);
    return it == q.byKind.constEnd() ? 0 : static_cast<int>(it->size());
}

void ScriptedAnswers::clear() {
    auto& q = queues();
    std::lock_guard lock(q.mutex);
    q.byKind.clear();
}

}  // namespace platform
