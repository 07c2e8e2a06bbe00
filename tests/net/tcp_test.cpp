// The TCP line client: connecting, sending lines, and the buffered reader with its polls
// and time-limited line reads.
#include "net/tcp.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "net/local_server.h"
#include "platform/headless_backend.h"
#include "settings/ini.h"

namespace {

// Waits pump the console's messages; the tests run it without a screen.
class HeadlessConsole : public testing::Environment {
 public:
  void SetUp() override { platform::UseHeadlessBackend(); }
};
const testing::Environment* const headlessConsole = testing::AddGlobalTestEnvironment(new HeadlessConsole);

// Two connected sockets: the reader under test takes one, the test plays the peer.
struct SocketPair {
  int ours = -1;
  int peer = -1;
  SocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
      ours = fds[0];
      peer = fds[1];
    }
  }
  ~SocketPair() {
    if (ours >= 0) close(ours);
    ClosePeer();
  }
  void Send(const std::string& bytes) const { ASSERT_EQ(write(peer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  void ClosePeer() {
    if (peer >= 0) close(peer);
    peer = -1;
  }
  std::string ReceiveAvailable() const {
    char buffer[256];
    const ssize_t got = recv(peer, buffer, sizeof buffer, MSG_DONTWAIT);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
  }
};

struct LineCase {
  const char* name;
  std::string stream;  // everything the peer sends before closing
  std::vector<std::pair<bool, std::string>> reads;  // result and text of each ReadLine
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ReadLineCases : public testing::TestWithParam<LineCase> {};

TEST_P(ReadLineCases, SplitsTheStream) {
  SocketPair pair;
  pair.Send(GetParam().stream);
  pair.ClosePeer();
  net::TcpReader* reader = net::TcpReaderOpen(pair.ours);
  for (const auto& [ok, text] : GetParam().reads) {
    std::string line = "left over";
    EXPECT_EQ(net::TcpReaderReadLine(reader, line, 5), ok);
    EXPECT_EQ(line, text);
  }
  net::TcpReaderFree(reader);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadLineCases,
    testing::Values(
        LineCase{"CrLf", "abc\r\n", {{true, "abc"}, {false, ""}}},
        LineCase{"BareLf", "abc\n", {{true, "abc"}}},
        LineCase{"EmptyLine", "\r\nx\n", {{true, ""}, {true, "x"}}},
        LineCase{"LoneCrStays", "a\rb\r\r\n", {{true, "a\rb\r"}}},
        LineCase{"EndWithoutLf", "one\npartial", {{true, "one"}, {false, "partial"}}},
        // Lines that straddle the 4096-byte buffer come out whole.
        LineCase{"LongerThanTheBuffer", std::string(5000, 'x') + "\n" + std::string(4000, 'y') + "\r\nz\n",
                 {{true, std::string(5000, 'x')}, {true, std::string(4000, 'y')}, {true, "z"}}}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(TcpReader, FreshReaderWaitsForTheSocket) {
  SocketPair pair;
  net::TcpReader* reader = net::TcpReaderOpen(pair.ours);
  EXPECT_EQ(reader->position, net::kReaderBufferSize);
  EXPECT_EQ(reader->filled, 0);
  EXPECT_FALSE(net::TcpReaderReady(reader));
  pair.Send("xy");
  EXPECT_TRUE(net::TcpReaderReady(reader));
  uint8_t byte = 0;
  ASSERT_TRUE(net::TcpReaderGetChar(reader, byte));
  EXPECT_EQ(byte, 'x');
  EXPECT_EQ(reader->filled, 2);  // one receive took both bytes
  EXPECT_TRUE(net::TcpReaderReady(reader));
  ASSERT_TRUE(net::TcpReaderGetChar(reader, byte));
  EXPECT_EQ(byte, 'y');
  pair.ClosePeer();
  EXPECT_TRUE(net::TcpReaderReady(reader));  // the end counts as readable
  EXPECT_FALSE(net::TcpReaderGetChar(reader, byte));
  EXPECT_EQ(byte, 0);
  net::TcpReaderFree(reader);
}

TEST(TcpReader, TakeBufferedNeverReceives) {
  SocketPair pair;
  pair.Send("abcdef");
  net::TcpReader* reader = net::TcpReaderOpen(pair.ours);
  std::string text;
  EXPECT_EQ(net::TcpReaderTakeBuffered(reader, text, 100), 0u);  // nothing received yet
  uint8_t byte;
  ASSERT_TRUE(net::TcpReaderGetChar(reader, byte));
  EXPECT_EQ(net::TcpReaderTakeBuffered(reader, text, 3), 3u);
  EXPECT_EQ(text, "bcd");
  pair.Send("g");
  EXPECT_EQ(net::TcpReaderTakeBuffered(reader, text, 100), 2u);
  EXPECT_EQ(net::TcpReaderTakeBuffered(reader, text, 100), 0u);  // "g" waits in the socket
  EXPECT_EQ(text, "bcdef");
  ASSERT_TRUE(net::TcpReaderGetChar(reader, byte));
  EXPECT_EQ(byte, 'g');
  net::TcpReaderFree(reader);
}

TEST(TcpReader, LineLengthBound) {
  SocketPair pair;
  pair.Send("abcdef\nxy\n" + std::string(5000, 'z') + "\n");
  net::TcpReader* reader = net::TcpReaderOpen(pair.ours);
  std::string line;
  EXPECT_FALSE(net::TcpReaderReadLine(reader, line, 5, 3));
  EXPECT_EQ(line, "abc");
  EXPECT_TRUE(net::TcpReaderReadLine(reader, line, 5, 3));  // the rest, "def", ends in time
  EXPECT_EQ(line, "def");
  EXPECT_TRUE(net::TcpReaderReadLine(reader, line, 5, 3));
  EXPECT_EQ(line, "xy");
  EXPECT_FALSE(net::TcpReaderReadLine(reader, line, 5, 4100));  // across a buffer refill
  EXPECT_EQ(line, std::string(4100, 'z'));
  net::TcpReaderFree(reader);
}

TEST(TcpReader, NoConnectionFailsAtOnce) {
  // What a search relies on after a failed connect: sends fail, the reader is ready at
  // once and its first take fails, closing does nothing.
  EXPECT_FALSE(net::TcpSendLine(-1, "GET / HTTP/1.0"));
  net::TcpReader* reader = net::TcpReaderOpen(-1);
  EXPECT_TRUE(net::TcpReaderReady(reader));
  uint8_t byte = 1;
  EXPECT_FALSE(net::TcpReaderGetChar(reader, byte));
  EXPECT_EQ(byte, 0);
  std::string line;
  EXPECT_FALSE(net::TcpReaderReadLine(reader, line, 5000));
  net::TcpReaderFree(reader);
  net::TcpClose(-1);

  uint8_t none = 1;
  EXPECT_FALSE(net::TcpReaderReady(nullptr));
  EXPECT_FALSE(net::TcpReaderGetChar(nullptr, none));
  EXPECT_EQ(none, 0);
}

TEST(TcpReader, LimitCountsIdlePausesOnly) {
  SocketPair pair;
  pair.Send("ab");  // no line end, and the peer stays
  net::TcpReader* reader = net::TcpReaderOpen(pair.ours);
  std::string line;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(net::TcpReaderReadLine(reader, line, 1));
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(line, "ab");
  // Limit 1 gives up after the eleventh pause of 100 ms, never before.
  EXPECT_GE(waited, std::chrono::milliseconds(1100));
  // A line that arrives while waiting is read, and the text starts afresh.
  std::thread late([&pair] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pair.Send("cd\n");
  });
  EXPECT_TRUE(net::TcpReaderReadLine(reader, line, 3));
  late.join();
  EXPECT_EQ(line, "cd");
  net::TcpReaderFree(reader);
}

TEST(TcpSendLine, AddsCrLfInOneSend) {
  SocketPair pair;
  EXPECT_TRUE(net::TcpSendLine(pair.ours, ""));
  EXPECT_EQ(pair.ReceiveAvailable(), "\r\n");
  EXPECT_TRUE(net::TcpSendLine(pair.ours, "Host: x"));
  EXPECT_EQ(pair.ReceiveAvailable(), "Host: x\r\n");
}

// Connections go to the local server; settings come from a KALIMO.INI of the test's own.
class TcpConnectTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavirel-net-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    configHome_ = pattern;
    std::filesystem::create_directories(configHome_ + "/kalimo");
    setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
    settings::SetIniDefaultsFile("");
    WriteSettings("");
  }
  void TearDown() override {
    settings::ResetIniDefaultsFile();
    std::filesystem::remove_all(configHome_);
  }
  void WriteSettings(const std::string& kalimoSection) {
    std::ofstream(configHome_ + "/kalimo/KALIMO.INI") << "[KALIMO]\n" << kalimoSection;
  }
  std::string configHome_;
};

TEST_F(TcpConnectTest, ConnectsSendsAndReads) {
  testserver::LocalServer server;
  server.QueueBytes("HTTP/1.0 200 OK\r\n\r\nbody");
  const int sock = net::TcpConnect("127.0.0.1", server.Port());
  ASSERT_GE(sock, 0);
  EXPECT_TRUE(net::TcpSendLine(sock, "GET / HTTP/1.0"));
  EXPECT_TRUE(net::TcpSendLine(sock, ""));
  net::TcpReader* reader = net::TcpReaderOpen(sock);
  std::string line;
  EXPECT_TRUE(net::TcpReaderReadLine(reader, line, 5));
  EXPECT_EQ(line, "HTTP/1.0 200 OK");
  EXPECT_TRUE(net::TcpReaderReadLine(reader, line, 5));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(net::TcpReaderReadLine(reader, line, 5));
  EXPECT_EQ(line, "body");
  net::TcpReaderFree(reader);
  net::TcpClose(sock);
  ASSERT_TRUE(server.WaitForConnections(1));
  EXPECT_EQ(server.Requests().at(0), "GET / HTTP/1.0\r\n\r\n");
}

TEST_F(TcpConnectTest, LooksUpNames) {
  testserver::LocalServer server;
  const int sock = net::TcpConnect("localhost", server.Port());
  EXPECT_GE(sock, 0);
  net::TcpClose(sock);
}

TEST_F(TcpConnectTest, FailuresGiveMinusOne) {
  EXPECT_EQ(net::TcpConnect("127.0.0.1", testserver::UnusedPort()), -1);  // refused
  testserver::LocalServer server;
  EXPECT_EQ(net::TcpConnect("0.0.0.0", server.Port()), -1);  // address 0 means failure
  // Longer than 128 characters: refused rather than cut to some other name.
  EXPECT_EQ(net::TcpConnect(std::string(129, 'a'), server.Port()), -1);
}

TEST_F(TcpConnectTest, PollTimeoutFromSetting) {
  testserver::LocalServer server;
  const struct {
    const char* setting;
    int expected;
  } cases[] = {
      {"TIMEOUT_REDE=35000\n", 35000}, {"TIMEOUT_REDE=abc\n", 20000}, {"TIMEOUT_REDE=5x\n", 20000},
      {"TIMEOUT_REDE=\n", 20000},      {"", 20000},                   {"TIMEOUT_REDE=+1500\n", 1500},
      {"TIMEOUT_REDE=99999999999\n", 20000},
  };
  for (const auto& c : cases) {
    WriteSettings("TIMEOUT_REDE=7\n");
    const int first = net::TcpConnect("127.0.0.1", server.Port());
    ASSERT_GE(first, 0);
    net::TcpClose(first);
    ASSERT_EQ(net::PollTimeout(), 7);
    WriteSettings(c.setting);
    // A failed connect keeps the time-out of the latest successful one.
    EXPECT_EQ(net::TcpConnect("127.0.0.1", testserver::UnusedPort()), -1);
    EXPECT_EQ(net::PollTimeout(), 7);
    const int sock = net::TcpConnect("127.0.0.1", server.Port());
    ASSERT_GE(sock, 0);
    EXPECT_EQ(net::PollTimeout(), c.expected) << c.setting;
    net::TcpClose(sock);
  }
}

}  // namespace
