// The speech-dispatcher adapters against a private server: open, speak, busy until the end,
// cancel, voices and rates, the second adapter's module, and the ways an open or a text fails.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine_fixture.h"
#include "speech/speech_server.h"
#include "speech/engines/speechd_engine.h"
#include "support/e2e_support.h"

namespace engine_testing {
namespace {

using speech::engines::SpeechdAdapter;
using speech::engines::SpeechdChosen;

const char* const kLongText =
    "Este e um texto comprido, para que a fala dure muitos segundos. Ele continua por mais "
    "algumas frases, com virgulas, pontos e numeros como 1234 e 5678. E ainda mais uma frase "
    "inteira, para que o servidor tenha bastante o que dizer antes do fim.";

// Fixture for both adapters. The server is costly enough to be shared by the whole suite, while
// the connections belong to one test at a time: SetUp refuses to run without a server, and
// TearDown closes both types.
class SpeechdTest : public EngineTest {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new testing_support::ScratchDir;
    server_ = new PrivateSpeechServer(scratch_->path());
    // The result is kept, not asserted here, so that SetUp can fail each test with the server's
    // own output.
    serverStarted_ = server_->Start();
  }
  static void TearDownTestSuite() {
    // The server goes before the directory it was given to work in.
    delete server_;
    delete scratch_;
  }
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(serverStarted_) << server_->Output();
  }
  void TearDown() override {
    // Both types are closed whichever the test opened, so no connection or unfinished text reaches
    // the next test.
    speech::engines::SpeechdClose(SpeechdAdapter::kType5);
    speech::engines::SpeechdClose(SpeechdAdapter::kType54);
    EngineTest::TearDown();
  }

  // The lines module "registro" has written, once it has written count of them.
  static std::string TextsOnceThere(const std::string& expected) {
    // The result of the wait is dropped on purpose: after ten seconds the caller gets whatever was
    // recorded, and its own expectation fails.
    e2e::WaitUntil([&] { return server_->RecordedTexts().find(expected) != std::string::npos; }, 10);
    return server_->RecordedTexts();
  }

  static inline testing_support::ScratchDir* scratch_ = nullptr;
  static inline PrivateSpeechServer* server_ = nullptr;
  static inline bool serverStarted_ = false;
};

TEST_F(SpeechdTest, SpeaksAndIsBusyUntilTheServerReportsTheEnd) {
  ASSERT_TRUE(speech::SynthOpen(1, 0, 0, "", 5));
  speech::SynthSpeak(kLongText);
  // Emptied after speaking, so that a message counted below can only come from the busy question
  // itself.
  platform::ClearMessages();
  EXPECT_TRUE(speech::SynthBusy(0));
  EXPECT_GT(platform::PendingMessageCount(), 0) << "busy leaves a wake-up message";
  EXPECT_TRUE(WaitWhileBusy(0, 20));
  // The wait asks many times and each ask may leave a wake-up, so these are cleared before the
  // idle case is counted.
  platform::ClearMessages();
  EXPECT_FALSE(speech::SynthBusy(0));
  EXPECT_EQ(platform::PendingMessageCount(), 0) << "an idle server wakes nobody";
}

TEST_F(SpeechdTest, StopCancelsAtOnceAndTheConnectionGoesOnSpeaking) {
  ASSERT_TRUE(speech::SynthOpen(1, 0, 0, "", 5));
  speech::SynthSpeak(kLongText);
  ASSERT_TRUE(speech::SynthBusy(0));
  speech::SynthStop();
  // No wait comes between the stop and this question: busy must turn false at once, long before
  // the text could have been spoken to its end.
  EXPECT_FALSE(speech::SynthBusy(0));
  speech::SynthSpeak("sim");
  EXPECT_TRUE(WaitWhileBusy(0, 20));
}

TEST_F(SpeechdTest, VoicesCountBrazilianPortugueseFirstRatesScaleAndOutOfRangeFallsBackAtRateZero) {
  // The module lists registro (pt-BR), ingles (en), lusitana (pt-PT), carioca (pt-BR). Voice 1
  // is the module's own voice for Brazilian Portuguese.
  settings_.UserIni("[SERVFALA]\nMODULO54=registro\n");
  // An empty chosen means that no voice was picked by name. serverRate is ten times the rate, held
  // within -100 to 100: -3 gives -30, while 25 would give 250 and is held at 100. Voices 4, 0 and
  // -1 are out of range, so the 7 asked for becomes 0.
  struct Case {
    int voice, rate;
    std::string chosen;
    int serverRate;
  } cases[] = {
      {1, 5, "", 50},          {2, -3, "carioca", -30}, {3, 10, "lusitana", 100}, {2, 25, "carioca", 100},
      {2, -40, "carioca", -100}, {4, 7, "", 0},           {0, 7, "", 0},            {-1, 7, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.voice) + " " + std::to_string(c.rate));
    // Each case opens again without closing first, so a choice left over from the case before
    // would show. The order after voice 1 is carioca, then lusitana; ingles is not counted, which
    // is why 4 is already too high.
    ASSERT_TRUE(speech::SynthOpen(c.voice, c.rate, 33, "", 54));
    EXPECT_EQ(SpeechdChosen(SpeechdAdapter::kType54).voice, c.chosen);
    EXPECT_EQ(SpeechdChosen(SpeechdAdapter::kType54).rate, c.serverRate);
  }
  // The voice chosen is the one that speaks.
  ASSERT_TRUE(speech::SynthOpen(3, 0, 0, "", 54));
  speech::SynthSpeak("voz lusitana");
  EXPECT_TRUE(WaitWhileBusy(0));
  // The record is waited for separately, since the end of busy and the module's writing are two
  // different events.
  EXPECT_NE(TextsOnceThere("voz lusitana").find("voz lusitana"), std::string::npos);
}

TEST_F(SpeechdTest, TypeFiftyFourSpeaksThroughItsOwnConnectionAndTheConfiguredModule) {
  settings_.UserIni("[SERVFALA]\nMODULO54=registro\n");
  ASSERT_TRUE(speech::engines::SpeechdOpen(SpeechdAdapter::kType54, 1, 0, ""));
  // Both connections are open together, so the idle answer of type 5 below shows that the busy
  // state is kept per adapter.
  ASSERT_TRUE(speech::engines::SpeechdOpen(SpeechdAdapter::kType5, 1, 0, ""));
  EXPECT_EQ(SpeechdChosen(SpeechdAdapter::kType54).module, "registro");

  speech::engines::SpeechdSpeak(SpeechdAdapter::kType54, "ol\xE1 mundo 007");
  EXPECT_FALSE(speech::engines::SpeechdBusy(SpeechdAdapter::kType5)) << "the other connection is idle";
  // The record is compared in Windows-1252, the encoding the text was given in: \xE1 must come
  // back as the same single byte.
  EXPECT_NE(TextsOnceThere("007").find("ol\xE1 mundo 007"), std::string::npos);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Asks without pausing; the deadline keeps a lost end report from hanging the test.
  while (speech::engines::SpeechdBusy(SpeechdAdapter::kType54) && std::chrono::steady_clock::now() < deadline) {
  }
  EXPECT_FALSE(speech::engines::SpeechdBusy(SpeechdAdapter::kType54));

  // Blanks alone are not sent: the server would never report their end.
  speech::engines::SpeechdSpeak(SpeechdAdapter::kType54, "  \t ");
  EXPECT_FALSE(speech::engines::SpeechdBusy(SpeechdAdapter::kType54));
}

TEST_F(SpeechdTest, OpenFailsForAFileAnUnknownModuleOrNoServer) {
  EXPECT_FALSE(speech::SynthOpen(1, 0, 0, scratch_->path() + "/fala.wav", 5)) << "the server cannot write files";
  settings_.UserIni("[SERVFALA]\nMODULO54=nao-existe\n");
  EXPECT_FALSE(speech::SynthOpen(1, 0, 0, "", 54));

  // The environment belongs to the whole process, so the address is saved here and put back below;
  // otherwise the tests that follow would look for a socket that does not exist.
  const std::string address = server_->Address();
  ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + scratch_->path() + "/nenhum.sock").c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(speech::SynthOpen(1, 0, 0, "", 5));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "no hang";
  ::setenv("SPEECHD_ADDRESS", address.c_str(), 1);
  // With the address restored, an open succeeds: the failures before it must leave nothing behind
  // that blocks the next one.
  EXPECT_TRUE(speech::SynthOpen(1, 0, 0, "", 5));
}

// Uses a server of its own, not the fixture's, because killing the shared one would fail the other
// tests.
TEST(SpeechdServerDeath, AServerThatDiesMidTextEndsTheWaitAndLaterTextsAreDropped) {
  testing_support::ScratchDir scratch;
  PrivateSpeechServer server(scratch.path());
  ASSERT_TRUE(server.Start()) << server.Output();
  // The low rate and the long text together keep speech going until the kill.
  ASSERT_TRUE(speech::engines::SpeechdOpen(SpeechdAdapter::kType5, 1, -10, ""));
  speech::engines::SpeechdSpeak(SpeechdAdapter::kType5, kLongText);
  ASSERT_TRUE(speech::engines::SpeechdBusy(SpeechdAdapter::kType5));
  server.Kill();
  // The end report can no longer come, so busy has to notice the lost connection within five
  // seconds.
  EXPECT_TRUE(e2e::WaitUntil([] { return !speech::engines::SpeechdBusy(SpeechdAdapter::kType5); }, 5));
  speech::engines::SpeechdSpeak(SpeechdAdapter::kType5, "mais um");
  EXPECT_FALSE(speech::engines::SpeechdBusy(SpeechdAdapter::kType5));
  // Stop and close must also return on a dead connection. No fixture tidies up here, so the test
  // closes the adapter and clears the messages itself.
  speech::engines::SpeechdStop(SpeechdAdapter::kType5);
  speech::engines::SpeechdClose(SpeechdAdapter::kType5);
  platform::ClearMessages();
}

// A text whose original is UTF-8 is sent as it is, every letter; the program's Windows-1252
// text as its UTF-8; malformed UTF-8 not at all.
TEST_F(SpeechdTest, AUtf8TextIsSentAsItIs) {
  settings_.UserIni("[SERVFALA]\nMODULO54=registro-utf8\n");
  ASSERT_TRUE(speech::engines::SpeechdOpen(SpeechdAdapter::kType54, 1, 0, ""));
  // The emoji and the Cyrillic letters have no place in Windows-1252, so they arrive intact only
  // if the bytes were never converted.
  const std::string row = "Ol\xC3\xA1 \xF0\x9F\x98\x80 \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 mundo";
  // \xe9 opens a three-byte sequence in UTF-8 but a blank follows it, so the text is malformed; if
  // it were sent, the comparison at the end would show it.
  speech::engines::SpeechdSpeakUtf8(SpeechdAdapter::kType54, "caf\xe9 malformado");
  speech::engines::SpeechdSpeakUtf8(SpeechdAdapter::kType54, row);
  // A new text stops the one being said, so the next is sent once the row has reached the module.
  e2e::WaitUntil([&] { return server_->RecordedUtf8Texts().find("mundo\n") != std::string::npos; }, 10);
  speech::engines::SpeechdSpeak(SpeechdAdapter::kType54, "S\xe3o Paulo");
  // The Windows-1252 byte \xe3 is expected as the two bytes \xC3\xA3.
  const std::string expected = row + "\nS\xC3\xA3o Paulo\n";
  e2e::WaitUntil([&] { return server_->RecordedUtf8Texts().find("Paulo\n") != std::string::npos; }, 10);
  EXPECT_EQ(server_->RecordedUtf8Texts(), expected);
}

}  // namespace
}  // namespace engine_testing
