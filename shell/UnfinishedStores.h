#pragma once
// The memories whose store the link cut part way, each with the name that store gave it. The
// processor keeps that name over a mix of the memory's old and new settings until the memory is
// stored again in full, deleted or reset, however often this program is started meanwhile; so the
// marks live in the settings too (key "Unfinished_Store", value "1" to "6": the name), and a new
// run finds them.
//
// A mark counts only while the memory still holds the name it was cut under: another name there
// is another preset, stored since. The view owns one. User-interface thread.
#include <QString>

#include <array>

class CUnfinishedStores {
public:
    static constexpr int Count = 6;
    static inline const QString KeyName = QStringLiteral("Unfinished_Store");

    // Takes in the marks the settings hold (a value that is not a memory's is left alone).
    void Load();

    // The name memory 1-6's store was cut under; empty when it is not marked.
    QString Name(int memory) const;
    // Marks memory 1-6 with the name its cut store gave it, or clears its mark (an empty name).
    // False when the settings could not be written (the mark still holds for this run).
    bool Set(int memory, const QString& name);
    bool Clear(int memory) { return Set(memory, QString()); }
    // Every memory unmarked (the processor's memories are the factory's again).
    bool ClearAll();
    // False while a change could not be written to the settings.
    bool Saved() const { return m_saved; }

private:
    static bool Valid(int memory) { return memory >= 1 && memory <= Count; }

    std::array<QString, Count> m_names{};
    bool m_saved = true;
};
