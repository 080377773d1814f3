// Requests reach the simulator in pieces of any size over both transports; replies start in a
// report or a write of their own; a TCP client gets the same replies as the HID device.
#include "SimBench.h"

#include "model/ParameterImage.h"
#include "tools/sim/SimFrameReader.h"

#include <gtest/gtest.h>

#include <mutex>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using simtest::HidBench;
using simtest::TcpBench;

namespace {

// Passes the address fields to AssembleFrame as they are, so a test can send combinations such as
// slot 8 with unit 0x77, or any payload size it likes. The result is the whole frame, ready to cut
// into pieces.
std::vector<std::uint8_t> Request(std::uint8_t command, std::uint8_t slot, std::uint8_t block,
                                  std::uint8_t channel, std::uint8_t unit,
                                  std::vector<std::uint8_t> payload) {
    FrameAddress a;
    a.command = command;
    a.slot = slot;
    a.blockType = block;
    a.channel = channel;
    a.unit = unit;
    return AssembleFrame(a, payload);
}

}  // namespace

TEST(SimFrameReader, ReassemblesFramesFromPiecesOfAnySize) {
    std::vector<std::uint8_t> payload(296);
    // The cast wraps at 256, so payload[256] is 0 again; neighbouring bytes still differ, and a
    // lost or doubled byte at a piece border shows up in the final comparison.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);
    payload[10] = 0x89;  // sync-like bytes inside a payload do nothing
    payload[11] = 0x89;
    payload[12] = 0x89;
    payload[13] = 0xEE;
    const auto frame = Request(0xA1, 2, BlockOutput, 6, 0, payload);
    // The sizes aim at the borders of the frame: 3 splits the start bytes 89 89 89 from their EE,
    // 13 ends one byte short of the 14-byte header, 14 ends exactly on it, and 400 hands over the
    // frame in one go.
    for (std::size_t piece : {1u, 3u, 13u, 14u, 64u, 100u, 400u}) {
        SCOPED_TRACE(testing::Message() << "pieces of " << piece);
        // A fresh reader for each piece size keeps one round's state out of the next.
        sim::SimFrameReader reader;
        std::vector<sim::SimRequest> got;
        for (std::size_t pos = 0; pos < frame.size(); pos += piece) {
            const std::size_t n = std::min(piece, frame.size() - pos);
            for (auto& r : reader.feed(std::span(frame).subspan(pos, n))) got.push_back(r);
            // Until the last byte is in, the reader must return nothing; a request given out early
            // would carry an incomplete payload.
            if (pos + n < frame.size()) {
                EXPECT_TRUE(got.empty());
            }
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].intact);
        EXPECT_EQ(got[0].command, 0xA1);
        EXPECT_EQ(got[0].slot, 2);
        EXPECT_EQ(got[0].blockType, BlockOutput);
        EXPECT_EQ(got[0].channel, 6);
        EXPECT_EQ(got[0].payload, payload);
    }
}

TEST(SimFrameReader, SkipsFillerAndFindsEveryFrame) {
    const auto a = Request(0xA2, 0, BlockSystem, 4, 0, std::vector<std::uint8_t>(8));
    const auto b = Request(0xA1, 0, BlockSystem, 52, 0, {3});
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 32; ++i) stream.insert(stream.end(), {0x43, 0x11});  // handshake burst
    // The closing 89 runs straight into the three that open the next frame, so the reader meets
    // four in a row before EE. It must match on the last three; starting over at the fourth would
    // lose the frame.
    stream.insert(stream.end(), {0x00, 0x89, 0x89, 0xEE, 0x89});  // two 89s are not a start
    stream.insert(stream.end(), a.begin(), a.end());
    stream.insert(stream.end(), 20, 0x00);  // report padding
    stream.insert(stream.end(), b.begin(), b.end());
    sim::SimFrameReader reader;
    const auto got = reader.feed(stream);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].channel, 4);
    EXPECT_EQ(got[1].channel, 52);
    EXPECT_EQ(got[1].payload, std::vector<std::uint8_t>{3});
    // After the second frame the reader must be back to searching, with no partial request held.
    EXPECT_FALSE(reader.collecting());
}

TEST(SimFrameReader, FlagsBadFramesAndDropsImpossibleLengths) {
    auto bad = Request(0xA1, 0, BlockSystem, 5, 0, std::vector<std::uint8_t>(8, 1));
    // Only the last byte changes, from 0xAA to 0xAB. The frame keeps its length, so the reader can
    // still delimit it and hands it out with intact false instead of swallowing it.
    bad[bad.size() - 1] = 0xAB;  // trailer
    const auto good = Request(0xA1, 0, BlockSystem, 6, 0, std::vector<std::uint8_t>(8, 2));
    // A bare header whose two length bytes are both 0xFF, which is 65535 in either byte order. A
    // reader that believed it would go on collecting and take the following good frame as payload.
    std::vector<std::uint8_t> huge = {0x89, 0x89, 0x89, 0xEE, 0xA1, 1,    0,
                                      4,    0,    0,    0,    0,    0xFF, 0xFF};
    sim::SimFrameReader reader;
    auto got = reader.feed(bad);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].intact);
    got = reader.feed(huge);
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(reader.collecting());
    // The same reader has now seen a damaged frame and an impossible header, so this checks that
    // neither leaves state behind that spoils the next request.
    got = reader.feed(good);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].intact);
    EXPECT_EQ(got[0].channel, 6);
}

TEST(SimHidTransport, LongFramesTravelInSeveralReportsBothWays) {
    InitParameterModel();
    HidBench bench;
    {
        std::lock_guard lock(ModelMutex());
        auto bytes = RecordBytes(CurrentImage.outputs[5]);
        // The pattern runs 0xFF, 0xFE, 0xFD and so on, so reports that are swapped, shifted or
        // missing change the payload read back below.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(~i);
    }
    // A 312-byte block write goes out as five reports; one acknowledgement comes back.
    auto write = BuildBlockWriteFrame(0, BlockOutput, 5, true, false);
    ASSERT_EQ(write->GetLength(), 312);
    // Clears the record of written reports so that the count below covers this one request.
    bench.device.clearWritten();
    auto ack = bench.ask(write);
    // A report carries 64 frame bytes after its first byte: four take 256 of the 312, and the
    // fifth takes the remaining 56.
    EXPECT_EQ(bench.device.writtenReports().size(), 5u);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->command, sim::ReplyAcknowledge);
    EXPECT_EQ(bench.device.pendingReports(), 0u);
    // The 312-byte data reply of an output block comes as five reports, the first starting with
    // the frame and the last zero padded.
    bench.send(BuildBlockReadFrame(0, BlockOutput, 5, true, true));
    std::vector<platform::HidReport> reports;
    platform::HidReport report{};
    while (bench.device.read(report, 0) == platform::HidResult::Ok) reports.push_back(report);
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[0][1], 0x89);
    EXPECT_EQ(reports[0][4], 0xEE);
    EXPECT_EQ(reports[4][312 - 256], 0xAA);  // frame byte 311 is report byte 56
    for (std::size_t i = 312 - 256 + 1; i < report.size(); ++i) EXPECT_EQ(reports[4][i], 0);
    std::vector<std::uint8_t> frame;
    // Byte 0 of a report is not part of the frame, so it is left out; the five reports then give
    // 320 bytes, and the resize cuts off the 8 padding bytes.
    for (const auto& r : reports) frame.insert(frame.end(), r.begin() + 1, r.end());
    frame.resize(312);
    const auto reply = simtest::ParseReply(frame);
    EXPECT_TRUE(reply.checkOk);
    const auto bytes = RecordBytes(CurrentImage.outputs[5]);
    EXPECT_EQ(reply.payload, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

TEST(SimHidTransport, ReopeningTheDeviceDropsAPartFrame) {
    HidBench bench;
    const auto frame = Request(0xA1, 0, BlockSystem, 52, 0, {4});
    platform::HidReport head{};
    std::copy_n(frame.begin(), 10, head.begin() + 1);  // the header's first 10 bytes only
    bench.device.write(head);
    bench.device.close();
    ASSERT_TRUE(bench.device.open(bench.device.path()));
    auto reply = bench.ask(frame);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyAcknowledge);
    // The acknowledged write to channel 52 carried 4, so the state shows that the request was
    // carried out and not merely answered.
    EXPECT_EQ(bench.simulator.state().currentSlot, 4);
}

TEST(SimTcpTransport, ListensOnLoopbackOnly) {
    sim::Kq715Simulator simulator;
    sim::SimTcpServer server(simulator);
    // A host name is refused as well as addresses outside the range: "localhost" does not pass,
    // though it normally resolves to loopback.
    for (const char* address : {"0.0.0.0", "10.10.100.254", "192.168.1.5", "localhost", ""}) {
        QString error;
        EXPECT_FALSE(server.start(QString::fromLatin1(address), 0, &error)) << address;
        EXPECT_TRUE(error.contains(QStringLiteral("127.0.0.0/8"))) << error.toStdString();
        EXPECT_FALSE(server.isRunning());
    }
    // Port 0 lets the system pick a free port, so port() must afterwards report the real one.
    ASSERT_TRUE(server.start(QStringLiteral("127.0.0.2"), 0));
    EXPECT_NE(server.port(), 0);
    QString error;
    // A running server refuses a second start even with a valid address; it has to be stopped
    // first.
    EXPECT_FALSE(server.start(QStringLiteral("127.0.0.1"), 0, &error));
    server.stop();
    EXPECT_FALSE(server.isRunning());
}

TEST(SimTcpTransport, ClientGetsTheSameRepliesAsTheHidDevice) {
    InitParameterModel();
    HidBench hid;
    TcpBench tcp;
    // Order matters: the music input block is written before it is read back, and each request
    // goes over both transports before the next one.
    std::vector<std::vector<std::uint8_t>> requests = {
        simtest::FrameOf(BuildSystemReadFrame(0xCC, 0)),
        simtest::FrameOf(BuildSystemReadFrame(4, 0)),
        simtest::FrameOf(BuildSystemReadFrame(0, 3)),
        simtest::FrameOf(BuildSystemReadFrame(52, 0)),
        simtest::FrameOf(BuildSystemReadFrame(64, 0)),
        simtest::FrameOf(BuildUnitWriteFrame(StatusPollType, 0, 0)),
        simtest::FrameOf(BuildUnitWriteFrame(BlockOutput, 2, 31)),
        simtest::FrameOf(BuildBlockWriteFrame(0, BlockMusicInput, 3, true, false)),
        simtest::FrameOf(BuildBlockReadFrame(0, BlockMusicInput, 3, true, true)),
        simtest::FrameOf(BuildBlockReadFrame(0, BlockOutput, 7, true, true)),
        simtest::FrameOf(BuildBlockReadFrame(6, BlockOutput, 7, false, true)),
        simtest::FrameOf(BuildSystemWriteFrame(6, 0)),
        Request(0xA2, 8, BlockOutput, 0, 0x77, std::vector<std::uint8_t>(8)),
    };
    for (const auto& frame : requests) {
        SCOPED_TRACE(testing::Message()
                     << "block " << int(frame[7]) << " channel " << int(frame[8]));
        // Over TCP the request arrives in several writes, cut inside the header and payload.
        tcp.send(std::span(frame).first(5));
        // The first write held the start bytes and the command. This one brings bytes 5 to 14, the
        // rest of the 14-byte header and one byte after it.
        tcp.send(std::span(frame).subspan(5, 10));
        tcp.send(std::span(frame).subspan(15));
        const auto viaTcp = tcp.reply();
        const auto viaHid = hid.ask(frame);
        ASSERT_TRUE(viaTcp);
        ASSERT_TRUE(viaHid);
        EXPECT_TRUE(viaTcp->checkOk);
        EXPECT_EQ(viaTcp->frame, viaHid->frame);
    }
    // Bytes left here would mean the server sent more than one reply per request.
    EXPECT_TRUE(tcp.buffer.empty());
    EXPECT_EQ(tcp.server.clientsAccepted(), 1);
}

TEST(SimTcpTransport, EachReplyIsAWriteOfItsOwn) {
    TcpBench bench;
    // Two requests in one write: two replies, each read whole and alone from the stream.
    auto a = Request(0xA2, 0, BlockSystem, 2, 0, std::vector<std::uint8_t>(8));
    const auto b = Request(0xA2, 0, BlockSystem, 5, 0, std::vector<std::uint8_t>(8));
    a.insert(a.end(), b.begin(), b.end());
    bench.send(a);
    const auto first = bench.reply();
    const auto second = bench.reply();
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->channel, 2);
    EXPECT_EQ(second->channel, 5);
}

TEST(SimTcpTransport, NetworkModuleResetClosesTheConnectionAfterItsAcknowledgement) {
    InitParameterModel();
    TcpBench bench;
    auto reply = bench.ask(BuildSystemWriteFrame(65, 0));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->command, sim::ReplyAcknowledge);
    // Nothing was sent since the acknowledgement, so this call can only end by failing; the error
    // then tells a closed connection from a time-out.
    EXPECT_FALSE(bench.reply());
    EXPECT_EQ(bench.lastError, platform::NetError::Closed) << platform::errorText(bench.lastError);
    bench.connect();
    ASSERT_TRUE(bench.ask(BuildSystemReadFrame(4, 0)));
}

TEST(SimTcpTransport, ServesOneClientAtATime) {
    TcpBench bench;
    platform::TcpClient second;
    // The kernel completes the connection while it waits in the listen queue, so connect and send
    // succeed before the server accepts this client.
    ASSERT_EQ(second.connect(QStringLiteral("127.0.0.1"), bench.server.port(), 1000),
              platform::NetError::Ok);
    const auto version = Request(0xA2, 0, BlockSystem, 4, 0, std::vector<std::uint8_t>(8));
    ASSERT_EQ(second.send(version.data(), version.size()), platform::NetError::Ok);
    // The first client is still served while the second waits.
    ASSERT_TRUE(bench.ask(version));
    std::uint8_t buffer[64];
    std::size_t n = 0;
    EXPECT_EQ(second.receive(buffer, sizeof buffer, &n, false), platform::NetError::WouldBlock);
    // Once the first client leaves, the second one's request is answered.
    bench.client.close();
    second.setReceiveTimeout(1000);
    ASSERT_EQ(second.receive(buffer, sizeof buffer, &n), platform::NetError::Ok);
    EXPECT_EQ(buffer[0], 0x89);
    EXPECT_EQ(buffer[4], sim::ReplyData);
    EXPECT_EQ(bench.server.clientsAccepted(), 2);
}

TEST(SimTcpTransport, StopEndsAServedConnection) {
    TcpBench bench;
    // The answered request proves that the server has accepted the connection, so stop() acts on a
    // client in service and not on one still queued.
    ASSERT_TRUE(bench.ask(Request(0xA2, 0, BlockSystem, 4, 0, std::vector<std::uint8_t>(8))));
    bench.server.stop();
    EXPECT_FALSE(bench.reply());
    EXPECT_EQ(bench.lastError, platform::NetError::Closed) << platform::errorText(bench.lastError);
}

// While the module is away its port stays the server's: a program binding that port (as another
// simulator on this machine may be given it) is refused, a client is refused as by a closed port,
// and the server comes back on it.
TEST(SimTcpTransport, AStoppedServerKeepsItsPortUntilItStartsAgain) {
    sim::Kq715Simulator simulator;
    sim::SimTcpServer server(simulator);
    ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), 0));
    const std::uint16_t port = server.port();
    server.stop();

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    local.sin_port = htons(port);
    const int other = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    EXPECT_NE(::bind(other, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    // errno is checked before another system call can overwrite it, and it must name the occupied
    // port, as bind could fail for other reasons.
    EXPECT_EQ(errno, EADDRINUSE);
    ::close(other);

    platform::TcpClient client;
    EXPECT_NE(client.connect(QStringLiteral("127.0.0.1"), port, 1000), platform::NetError::Ok);

    QString error;
    // Asks for the old port by number, where 0 could yield a different one; the client refused
    // above then connects to it.
    ASSERT_TRUE(server.start(QStringLiteral("127.0.0.1"), port, &error)) << error.toStdString();
    EXPECT_EQ(client.connect(QStringLiteral("127.0.0.1"), port, 1000), platform::NetError::Ok);
}
