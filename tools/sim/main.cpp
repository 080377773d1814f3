// kq715-sim: the simulated KQ715 processor as a loopback TCP server, so the program can be tried
// without hardware (scripts/run --simulator starts it). Serves one client at a time until
// SIGINT or SIGTERM.
#include "tools/sim/Kq715Simulator.h"
#include "tools/sim/SimTcpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <string>

namespace {

QString FaultList() {
    QStringList names;
    // Serves both the help text and the error for an unknown name, so the two lists always agree.
    for (sim::SimFault f : sim::AllSimFaults)
        if (f != sim::SimFault::HeldReply)  // nothing here would ever release it
            names << QString::fromLatin1(sim::FaultName(f).data(),
                                         static_cast<int>(sim::FaultName(f).size()));
    return names.join(QStringLiteral(", "));
}

// Writes one line per exchange: the request's fields, then the reply command and its payload
// length, or "no reply".
void LogExchange(const sim::SimExchange& e) {
    const sim::SimRequest& r = e.request;
    std::string faults;
    // Each name brings its own leading space, so an exchange without faults adds nothing to the
    // line.
    for (sim::SimFault f : e.faults) faults += " " + std::string(sim::FaultName(f));
    if (e.reply) {
        std::fprintf(stderr,
                     "%02X slot %u block %u ch %02X unit %02X len %zu%s -> %02X len %zu%s\n",
                     r.command, r.slot, r.blockType, r.channel, r.unit, r.payload.size(),
                     r.intact ? "" : " (bad check)", *e.reply, e.replyPayload, faults.c_str());
    } else {
        std::fprintf(stderr, "%02X slot %u block %u ch %02X unit %02X len %zu -> no reply%s\n",
                     r.command, r.slot, r.blockType, r.channel, r.unit, r.payload.size(),
                     faults.c_str());
    }
}

// Returns the exit status, so main can report and leave in one statement; 2 marks a start that
// failed, against 0 for a normal stop.
int Fail(const QString& text) {
    std::fprintf(stderr, "kq715-sim: %s\n", qPrintable(text));
    return 2;
}

}  // namespace

// Checks the options, sets up the simulator, then starts the server and sleeps until a signal
// arrives. The main thread does no serving and runs no Qt event loop; the application object is
// there for the command line parser.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kq715-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated KQ715 processor for trying the tuner without hardware. Listens on a loopback\n"
        "address only, serves one TCP client at a time, and stops on SIGINT or SIGTERM.\n"
        "Point the tuner at it with KQ715_DEVICE_ADDRESS=127.0.0.1 KQ715_DEVICE_PORT=<port>."));
    parser.addHelpOption();
    const QCommandLineOption portOption(
        QStringList{QStringLiteral("p"), QStringLiteral("port")},
        QStringLiteral("TCP port to listen on (default 8899; 0 picks a free port)."),
        QStringLiteral("N"), QStringLiteral("8899"));
    const QCommandLineOption bindOption(
        QStringLiteral("bind"),
        QStringLiteral("Loopback address to listen on (default 127.0.0.1); any address outside "
                       "127.0.0.0/8 is refused."),
        QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption faultOption(
        QStringLiteral("fault"),
        QStringLiteral("Inject a fault; may be given several times. NAME is one of: %1.")
            .arg(FaultList()),
        QStringLiteral("NAME"));
    const QCommandLineOption countOption(
        QStringLiteral("fault-count"),
        QStringLiteral("Requests each fault acts on (default: all, until the simulator stops)."),
        QStringLiteral("N"), QStringLiteral("-1"));
    const QCommandLineOption skipOption(
        QStringLiteral("fault-skip"),
        QStringLiteral("Requests answered normally before the faults start (default 0)."),
        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption slowOption(
        QStringLiteral("slow-ms"), QStringLiteral("Delay of the slow fault in ms (default 500)."),
        QStringLiteral("MS"), QStringLiteral("500"));
    // Qt's own version option is not added to this parser, which leaves the name free for the
    // processor's text.
    const QCommandLineOption versionOption(
        QStringLiteral("version"),
        QStringLiteral("Version text the processor reports (default %1).")
            .arg(QString::fromLatin1(sim::Kq715Simulator::DefaultVersionText)),
        QStringLiteral("TEXT"));
    const QCommandLineOption wrongVersionOption(
        QStringLiteral("wrong-version"),
        QStringLiteral("Version text of the wrong-version fault (default %1).")
            .arg(QString::fromLatin1(sim::Kq715Simulator::DefaultWrongVersionText)),
        QStringLiteral("TEXT"));
    const QCommandLineOption bootloaderOption(
        QStringLiteral("bootloader"),
        QStringLiteral("Start in the bootloader, as after an interrupted firmware update: the "
                       "tuner is told to update the firmware."));
    const QCommandLineOption verboseOption(
        QStringList{QStringLiteral("v"), QStringLiteral("verbose")},
        QStringLiteral("Print every request and its reply on standard error."));
    parser.addOptions({portOption, bindOption, faultOption, countOption, skipOption, slowOption,
                       versionOption, wrongVersionOption, bootloaderOption, verboseOption});
    // Prints the help or an error and exits the process by itself for --help or an unknown option,
    // so the code below sees a parsed command line.
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    // The upper limit matters because the port is narrowed to 16 bits later: 70000 would become
    // 4464. Text that is no number, or a negative one, clears ok. An absent option yields its
    // default, 8899, which takes the same path.
    if (!ok || port > 65535)
        return Fail(QStringLiteral("bad port: %1").arg(parser.value(portOption)));
    const int count = parser.value(countOption).toInt(&ok);
    // -1 stands for no limit and is the lowest value accepted; 0 is refused, as such a fault would
    // act on no request.
    if (!ok || count == 0 || count < -1) return Fail(QStringLiteral("bad fault count"));
    const int skip = parser.value(skipOption).toInt(&ok);
    if (!ok || skip < 0) return Fail(QStringLiteral("bad fault skip"));
    const int slowMs = parser.value(slowOption).toInt(&ok);
    if (!ok || slowMs < 0) return Fail(QStringLiteral("bad slow delay"));

    sim::Kq715Simulator simulator;
    // Each --fault adds a spec of its own, but count, skip and delay are shared: with --fault-skip
    // 3 every named fault gets a skip of 3, wherever the option stands on the command line.
    for (const QString& name : parser.values(faultOption)) {
        const std::optional<sim::SimFault> fault = sim::FaultFromName(name.toStdString());
        // The held reply has a valid name but is refused like an unknown one, matching its absence
        // from the list.
        if (!fault || *fault == sim::SimFault::HeldReply)
            return Fail(QStringLiteral("unknown fault %1 (known: %2)").arg(name, FaultList()));
        sim::FaultSpec spec;
        spec.fault = *fault;
        spec.count = count;
        spec.skip = skip;
        spec.delayMs = slowMs;
        simulator.addFault(spec);
    }
    // The text options have no default value in the parser, so isSet keeps an absent one from
    // replacing the simulator's own text with an empty string.
    if (parser.isSet(versionOption))
        simulator.setVersionText(parser.value(versionOption).toStdString());
    if (parser.isSet(wrongVersionOption))
        simulator.setWrongVersionText(parser.value(wrongVersionOption).toStdString());
    if (parser.isSet(bootloaderOption)) simulator.enterBootloader();
    if (parser.isSet(verboseOption)) simulator.setLogger(LogExchange);

    // The signals are taken by sigwait below; blocked before the server's thread exists, so that
    // thread never takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits the mask of its creator, hence the place before start. A signal that
    // arrives while the server is starting stays pending until sigwait takes it, so it still leads
    // to an orderly stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Declared after the simulator and so destroyed before it; the server holds a reference to the
    // simulator.
    sim::SimTcpServer server(simulator);
    QString error;
    if (!server.start(parser.value(bindOption), static_cast<std::uint16_t>(port), &error))
        return Fail(error);
    // port() gives the port really bound, which is the way to learn it when 0 was asked for.
    std::fprintf(stderr, "kq715-sim: serving on %s:%u\n", qPrintable(parser.value(bindOption)),
                 server.port());

    int signal = 0;
    // Blocks until one of the two signals arrives; both lead to the same stop, so the number
    // received is not used.
    sigwait(&stopSignals, &signal);
    // stop waits for the serving thread to end, so the count printed next no longer changes.
    // Called here and not left to the destructor, which would run after the message.
    server.stop();
    std::fprintf(stderr, "kq715-sim: stopped after %d requests\n", simulator.requestCount());
    return 0;
}
