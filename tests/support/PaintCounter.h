#pragma once
// Counts the paints of every widget inside a window while it lives, for tests that a shown window
// sits still when nothing changes: a widget that asks for a paint from its own paint (or from a
// paint of its parent) repaints without end and shows up here by the hundreds.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>

namespace testsupport {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* root) : m_root(root) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    int total() const {
        int n = 0;
        for (const auto& [w, seen] : m_counts) n += seen.count;
        return n;
    }
    int of(const QWidget* w) const {
        const auto it = m_counts.find(w);
        return it == m_counts.end() ? 0 : it->second.count;
    }
    // "class: n paints" for each widget painted more than `limit` times.
    QStringList over(int limit) const {
        QStringList list;
        for (const auto& [w, seen] : m_counts)
            if (seen.count > limit)
                list << QStringLiteral("%1: %2 paints").arg(seen.name).arg(seen.count);
        return list;
    }
    void reset() { m_counts.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (m_root && (w == m_root || m_root->isAncestorOf(w))) {
                Seen& seen = m_counts[w];
                if (seen.count++ == 0)
                    seen.name = QString::fromLatin1(w->metaObject()->className());
            }
        }
        return false;
    }

private:
    struct Seen {
        int count = 0;
        QString name;
    };
    QPointer<QWidget> m_root;
    std::map<const QWidget*, Seen> m_counts;
};

}  // namespace testsupport
