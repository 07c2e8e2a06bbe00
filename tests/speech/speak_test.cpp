// Speaking texts on the own route, recordings, spelling and the keys that stop them, heard
// as the sequence of recordings, synthesizer buffers, clicks and pauses.
#include <gtest/gtest.h>

#include <functional>

#include "console/keyboard.h"
#include "platform/headless_backend.h"
#include "speech/numbers.h"
#include "speech/speak.h"
#include "speech/state.h"
#include "speech_fixture.h"

namespace speech_testing {
namespace {

// Feeds texts to the speaking calls and compares what the fixture logged with a list of expected
// events. SpeakTest adds nothing to SpeechTest, which starts speech and installs the hooks before
// each test body. Tests that read the log take it with TakeEvents, which also empties it, so one
// case does not leak into the next. The tests that type a key in the middle of a sound replace
// these hooks with their own and count the blocks that reached the capture device instead. The
// case conversion at the end needs neither console nor sound and stands outside the fixture.
class SpeakTest : public SpeechTest {};

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The length of a digit run decides how it is said: six digits, "123456", come out as one joined
// number, while seven, "1234567", are spelled by character code ("_49" is '1'). A hyphen between
// digits makes the whole group spelled, but before a lone number it becomes "_MENOS". Of five
// equal symbols four are said and the rest is one click.
TEST_F(SpeakTest, OwnRouteSpeaksEachPieceByItsMeans) {
  struct Case {
    const char* text;
    std::vector<std::string> heard;  // "w:..." is what the diphone synthesizer makes of the text
  } cases[] = {
      {"007 agentes", {"_zero", "_zero", "_sete", "w: agentes "}},
      {"1234567", {"_49", "_50", "_51", "_52", "_53", "_54", "_55"}},
      {"12-34", {"_49", "_50", "_45", "_51", "_52"}},
      {"123456", {"_cento+_e+_vinte+_e+_tres+_mil+_e+_quatroc+_e+_cinquen+_e+_seis"}},
      {"-5", {"_MENOS", "_cinco"}},
      {"a - b", {"w:a ", "_45", "pause 150", "w: b "}},
      {"guarda-chuva", {"w:guarda", "w:chuva "}},
      {"www.x", {"_119", "_119", "_119", "_46", "w:x "}},
      {"www", {"_119", "_119", "_119"}},
      {"WwW", {"_87", "_119", "_87"}},
      {"abc://x", {"w:abc", "_58", "_47", "_47", "w:x "}},
      {"*****", {"_42", "_42", "_42", "_42", "click"}},
      {".....", {"_46", "_46", "_46", "_46", "click"}},
      {"Fim. Sim, n\xE3o", {"w:Fim", "_46", "pause 250", "w: Sim", "_44", "pause 150", "w: n\xE3o "}},
      {"(a)", {"_40", "pause 200", "w:a", "_41", "pause 200"}},
      {"x;y", {"w:x", "_59", "pause 200", "w:y "}},
      // Periods of separate sentences are no run of one symbol: each is said, none clicks.
      {"Um. Dois. Tres. Quatro. Cinco.",
       {"w:Um", "_46", "pause 250", "w: Dois", "_46", "pause 250", "w: Tres", "_46", "pause 250", "w: Quatro",
        "_46", "pause 250", "w: Cinco", "_46", "pause 250"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Expect runs the synthesizer itself to work out the "w:" items, through the same hooks and
    // log as Speak. It therefore has to finish, and the log be emptied, before the call under
    // test.
    const std::vector<std::string> expected = Expect(c.heard);
    TakeEvents();
    speech::Speak(c.text);
    EXPECT_EQ(TakeEvents(), expected);
  }
}

// The text is 250 * 5 = 1250 characters. The first piece holds 199 words, 995 characters, and ends
// between two words; the second holds the other 51 and the blank that Speak adds at the end.
TEST_F(SpeakTest, LongRunOfWordsGoesToTheSynthesizerInPiecesWithoutLosingItsEnd) {
  // 250 words of five characters: more than the translator takes at once.
  const std::string text = Repeat("casa ", 250);
  const std::vector<std::string> expected = {Words(Repeat("casa ", 199)), Words(Repeat("casa ", 51) + " ")};
  speech::Speak(text);
  EXPECT_EQ(TakeEvents(), expected);
}

TEST_F(SpeakTest, KeyDuringALongTextEndsItWithinOnePieceAndStaysQueued) {
  // The synthesizer's sound goes to the device here, like the recordings.
  StopRecording();
  size_t blockWithKey = 0;
  // Block numbers count from 0, so the key arrives as the third block is queued and the total must
  // stay at 3. The hook refers to a local variable of this test; TearDown takes the hook off
  // before it does anything else with sound.
  platform::CaptureOnQueue([&](size_t blockNumber) {
    if (blockNumber == 2) {
      blockWithKey = blockNumber;
      platform::HeadlessChar('x');
    }
  });
  speech::Speak("um, dois, tres, quatro, cinco, seis, sete, oito, nove, 12345, www, ****");
  EXPECT_EQ(blockWithKey, 2u);
  EXPECT_EQ(platform::CapturedAudio().blocks.size(), 3u) << "nothing is started after the key";
  // An ASSERT, so that ReadKey is not called when no key is waiting.
  ASSERT_TRUE(console::KeyPressed());
  EXPECT_EQ(console::ReadKey(), 'x');
  EXPECT_FALSE(console::KeyPressed());
}

// Every call starts with exactly one key queued. ReadKey at the end of a round both proves that
// the call left the key alone and clears the queue for the next round.
TEST_F(SpeakTest, WaitingKeySilencesEverySpeakingCallAndStaysQueued) {
  const std::pair<const char*, std::function<void()>> calls[] = {
      {"Speak", [] { speech::Speak("007 agentes, -5 *****"); }},
      {"SpellText", [] { speech::SpellText("12"); }},
      {"SayLetter", [] { speech::SayLetter('*'); }},
      {"PlayRecorded", [] { speech::PlayRecorded("_zero"); }},
      {"SayPunctuation", [] { speech::SayPunctuation(". "); }},
      {"PlayNumberWords", [] { speech::PlayNumberWords("vinte e um", false); }},
      {"SayTimeOf", [] { speech::SayTimeOf(21, 2); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    platform::HeadlessChar('k');
    call();
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{});
    EXPECT_EQ(console::ReadKey(), 'k');
  }
}

TEST_F(SpeakTest, KeyDuringSpellingStopsBeforeTheNextCharacter) {
  StopRecording();
  // The key is typed while '1' is being queued, so '2', '3' and '4' must not follow and one block
  // is all there is.
  platform::CaptureOnQueue([](size_t blockNumber) {
    if (blockNumber == 0) platform::HeadlessChar('q');
  });
  speech::SpellText("1234");
  EXPECT_EQ(platform::CapturedAudio().blocks.size(), 1u);
  EXPECT_EQ(console::ReadKey(), 'q');
}

TEST_F(SpeakTest, RecordingsAreFoundByNameWhateverTheCaseOnDisk) {
  // The file holds the samples of "_MENOS" because the log names a block by its sample value, not
  // by its file. Hearing "_MENOS" below thus proves that this lower-case file was found for
  // "QBOQUE".
  settings_.dir().Write("som/tavirel/qboque.wav", Recording("_MENOS"));
  EXPECT_TRUE(speech::RecordedExists("QBOQUE"));
  EXPECT_TRUE(speech::RecordedExists("_zero"));
  EXPECT_TRUE(speech::RecordedExists("_ZERO"));
  EXPECT_FALSE(speech::RecordedExists("QBNADA"));
  EXPECT_FALSE(speech::RecordedExists("zero")) << "only names with _ come from the letters directory";
  EXPECT_FALSE(speech::RecordedExists("_qboque")) << "and messages only from the message directory";

  speech::PlayRecorded("QBOQUE");
  speech::PlayRecorded("QBNADA");  // missing: silent
  speech::PlayRecorded("_ZERO");
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"_MENOS", "_zero"}));
}

// The blank makes "-5" a number of its own with a minus sign; without it the digits and hyphen
// would form one group, as in "12-34", and be spelled.
TEST_F(SpeakTest, SayWriteLnWritesTheTextThenSpeaksIt) {
  speech::SayWriteLn("12 -5");
  EXPECT_EQ(RowText(1), "12 -5");
  EXPECT_EQ(console::WhereY(), 2);
  EXPECT_EQ(console::WhereX(), 1);
  EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"_doze", "_MENOS", "_cinco"}));
}

TEST(UpperCaseText, RaisesAsciiAndTheUpperHalfFrom224) {
  EXPECT_EQ(speech::UpperCaseText("abc xyz ABC 09"), "ABC XYZ ABC 09");
  // Codes from 224 up drop by 32 whatever they stand for: 0xFF (255) becomes 0xDF (223), and the
  // division sign 0xF7 becomes the multiplication sign 0xD7.
  EXPECT_EQ(speech::UpperCaseText("\xE0\xE7\xE3\xFF\xF7"), "\xC0\xC7\xC3\xDF\xD7");
  // These codes are all below 224 and stay as they are, even 0xB5 and 0xDF, which are lower-case
  // characters in ISO-8859-1.
  EXPECT_EQ(speech::UpperCaseText("\xB5\xDF\xC0\x9A"), "\xB5\xDF\xC0\x9A");
  EXPECT_EQ(speech::UpperCaseText(""), "");
}

}  // namespace
}  // namespace speech_testing
