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
