#pragma once
// A test that runs part of itself in a child process (a second copy of the program, another
// system locale) starts this test binary again. The child is given its own test filter; what
// the parent's runner was told through the environment must not reach it: with the sharding
// variables of a sharded run the child would run its own shard of the filtered tests (often
// none), and with an output file it would overwrite the parent's report.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

// A ThreadSanitizer build cannot start a child process from these tests, whether the test or the
// program (the help's opener, the ping) starts it: QProcess starts a child with
// clone(CLONE_VM | CLONE_VFORK), so until it execs, the child runs in this process's memory, as
// the thread that started it, and the sanitizer calls it makes there change this process's
// sanitizer state. Afterwards the sanitizer is wrong (a join lost, races reported under a held
// lock or at stack addresses, the process ended on its next thread start as "after
// multi-threaded fork"). Such tests skip there; the ordinary build runs them, and scripts/test
// --tsan starts the children of the exit cases (tests/shell/ShellExitInBoxTest.cpp) itself.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool CanStartChildTests = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool CanStartChildTests = false;
#else
inline constexpr bool CanStartChildTests = true;
#endif
#else
inline constexpr bool CanStartChildTests = true;
#endif

// The system environment without the test runner's GTEST_* variables (shards, output, filter,
// repeat, shuffle) and the XML report path some runners set.
inline QProcessEnvironment ChildTestEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList names = env.keys();
    for (const QString& name : names)
        if (name.startsWith(QLatin1String("GTEST_")) || name == QLatin1String("XML_OUTPUT_FILE"))
            env.remove(name);
    return env;
}

}  // namespace testsupport
