// The field editor and the echoing readers, heard as the sequence of sounds they play.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keyboard.h"
#include "ui/editor_fixture.h"
#include "platform/headless_backend.h"
#include "ui/editor.h"
#include "speech/state.h"
#include "sound/wave.h"

namespace editor_testing {
namespace {

using Sounds = std::vector<std::string>;

struct Edited {
  std::string text;
  int code = 0;
  Sounds heard;
};

// Keys are scripted before Edit is called, because EditField returns only when one of them ends
// the editing; a script that runs dry first makes the fixture abort the process.
class FieldTest : public EditorTest {
 protected:
  // Runs the field editor on text over the keys scripted before.
  static Edited Edit(std::string text, int width = 20, int maxLen = 20, bool editable = true, int x = 1, int y = 1) {
    // Discards what was logged before, so that heard holds the sounds of this run alone.
    TakeEvents();
    const int code = ui::EditField(text, x, y, editable, width, maxLen);
    return {text, code, TakeEvents()};
  }
  // The caret's column, looked at when the program next waits for a key.
  void ColumnInto(int& column) {
    // The step keeps a reference and runs later, inside Edit, so the caller's variable must still
    // exist then.
    Then([&column] { column = console::WhereX(); });
  }
};

// Enter and Esc add no sound of their own, so both cases hear the same three letters. Esc gives
// back an empty string and wipes only what was typed, leaving the prompt; either way the cursor
// goes to the start of the next row.
TEST_F(FieldTest, ReadLineEchoSpeaksEachCharacterAndEscErasesTheLine) {
  struct Case {
    const char* keys;
    std::string text;
    std::string row;
  } cases[] = {
      {"abc\r", "abc", "Q? abc"},
      {"abc\x1b", "", "Q?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    console::ClrScr();
    console::GotoXY(1, 3);
    console::Write("Q? ");
    Type(c.keys);
    TakeEvents();
    EXPECT_EQ(ui::ReadLineEcho(), c.text);
    EXPECT_EQ(TakeEvents(), (Sounds{"_97", "_98", "_99"}));
    EXPECT_EQ(RowText(3), c.row);
    EXPECT_EQ(console::WhereY(), 4);
    EXPECT_EQ(console::WhereX(), 1);
  }
}

TEST_F(FieldTest, ReadNumberEchoTakesTheLeadingNumberAndLeavesTheVariableWhenNothingIsTyped) {
  struct Case {
    const char* keys;
    int expected;
  } cases[] = {
      {"3\x1b", 3},  // Esc does not cancel
      {"\r", 7},     // nothing typed: unchanged
      {"  \r", 7},   // blanks only: unchanged
      {"2x\r", 2},
      {"x2\r", 0},
      {" -4\r", -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    console::GotoXY(1, 5);
    Type(c.keys);
    // 7 is none of the numbers typed below, so a variable left alone can be told from one set to
    // 0, as "x2" does because it has no leading number.
    int level = 7;
    ui::ReadNumberEcho(level);
    EXPECT_EQ(level, c.expected);
    EXPECT_EQ(console::WhereY(), 6);
  }
}

TEST_F(FieldTest, ReadKeyEchoSaysTheKeyAndLeavesAnExtendedCodeQueued) {
  Type("n");
  TakeEvents();
  EXPECT_EQ(ui::ReadKeyEcho(), 'n');
  EXPECT_EQ(TakeEvents(), Sounds{"_110"});

  // The code still waiting cuts the recording of the 0 short: nothing is heard.
  Press(vk::kF1);
  EXPECT_EQ(ui::ReadKeyEcho(), 0);
  EXPECT_EQ(TakeEvents(), Sounds{});
  // An extended key is read in two parts, a 0 and then its code. ReadKeyEcho takes the 0, and the
  // 59 of F1 stays for the next read.
  ASSERT_TRUE(console::KeyPressed());
  EXPECT_EQ(console::ReadKey(), 59);
}

// A given text is replaced only while no other key has come first. After Right the s goes in
// behind the c, giving "csasa"; after Ctrl+A the two clicks are still heard but the text stays,
// and the s lands in front of it. An empty field has nothing to replace and does not click.
TEST_F(FieldTest, FirstPrintableKeyReplacesAGivenTextWithTwoClicks) {
  struct Case {
    const char* name;
    std::string given;
    std::function<void()> keys;
    std::string text;
    Sounds heard;
  } cases[] = {
      {"typed first", "casa", [] { Type("s\r"); }, "s", {"click", "click", "_115"}},
      {"after a move", "casa", [] { Press(vk::kRight); Type("s\r"); }, "csasa", {"_99", "_115"}},
      {"control key first", "casa", [] { Char(1); Type("s\r"); }, "scasa", {"click", "click", "_115"}},
      {"empty field", "", [] { Type("s\r"); }, "s", {"_115"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.keys();
    const Edited e = Edit(c.given);
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.code, 13);
    EXPECT_EQ(e.heard, c.heard);
  }
}

// A deletion is heard as the _DEL recording followed by the deleted character: with "ab" typed,
// Backspace gives _DEL and then _98 for the b.
TEST_F(FieldTest, BackspaceDeletesWithAnnouncementAndBeepsAtTheStart) {
  Type("\b\r");
  Edited e = Edit("");
  EXPECT_EQ(e.heard, Sounds{"beep"});

  Type("ab\b\r");
  e = Edit("");
  EXPECT_EQ(e.text, "a");
  EXPECT_EQ(e.heard, (Sounds{"_97", "_98", "_DEL", "_98"}));
}

TEST_F(FieldTest, ASecretFieldShowsStarsAndSaysNoLetter) {
  // Typed, reached and deleted characters click; reading, spelling or copying the text beeps.
  Type("ab");
  Press(vk::kLeft);
  Press(vk::kF1, kCtrl);  // Ctrl+F1 would read the field
  Char(3, kCtrl);         // Ctrl+C would copy it
  Then([] { EXPECT_EQ(RowText(1).substr(0, 2), "**"); });
  Type("\b\r");
  TakeEvents();
  std::string text;
  // Called directly because Edit does not pass the seventh argument, the one that makes the field
  // secret.
  EXPECT_EQ(ui::EditField(text, 1, 1, true, 20, 20, true), 13);
  EXPECT_EQ(text, "b");
  // In order: a and b typed, Left onto the b, the two refused commands, then Backspace removing
  // the a that stands before the cursor, which leaves "b".
  EXPECT_EQ(TakeEvents(), (Sounds{"click", "click", "click", "beep", "beep", "_DEL", "click"}));
  EXPECT_EQ(RowText(1), "*");
}

// The cursor splits the text: with it on the c of "abcd", Ctrl+S drops what stands before it,
// Ctrl+D drops the c and what follows, and Ctrl+Y drops both parts. One recording announces each,
// without naming the characters removed.
TEST_F(FieldTest, ControlKeysClearPartsOfTheField) {
  struct Case {
    const char* name;
    uint8_t key;
    std::string text;
    std::string recording;
  } cases[] = {
      {"Ctrl+S", 19, "cd", "_APICPO"},
      {"Ctrl+D", 4, "ab", "_APFCPO"},
      {"Ctrl+Y", 25, "", "_CPOAPA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Press(vk::kRight);
    Press(vk::kRight);  // the cursor on the c
    Char(c.key);
    Type("\r");
    const Edited e = Edit("abcd");
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.heard, (Sounds{"_97", "_98", c.recording}));
  }
}

// End is silent and puts the cursor behind the text, so x and y are added to "casa". Ctrl+U brings
// back the given text and also moves the cursor to the start, which is why the z ends up first.
TEST_F(FieldTest, CtrlURestoresTheGivenTextWithThreeBeeps) {
  Press(vk::kEnd);
  Type("xy\b");
  Char(21);
  Type("z\r");  // no longer the first key: inserted at the start
  const Edited e = Edit("casa");
  EXPECT_EQ(e.text, "zcasa");
  EXPECT_EQ(e.heard, (Sounds{"_120", "_121", "_DEL", "_121", "beep", "beep", "beep", "_122"}));
}

TEST_F(FieldTest, ShiftSelectionIsShownAndCopiedWithoutLineEnd) {
  for (int i = 0; i < 3; ++i) Press(vk::kRight, kShift);
  std::vector<int> backgrounds;
  // The colours are read while the editor still waits, since ending the run redraws the field
  // without them. Three Shift+Right from position 1 select cells 1 to 3; the d in cell 4 keeps
  // background 0.
  Then([&backgrounds] {
    for (int column = 1; column <= 5; ++column) backgrounds.push_back(platform::HeadlessBackground(column, 1));
  });
  Char(3);  // Ctrl+C
  Type("\r");
  const Edited e = Edit("abcd");
  EXPECT_EQ(platform::HeadlessClipboard(), "abc");
  EXPECT_EQ(backgrounds, (std::vector<int>{8, 8, 8, 0, 0}));
  EXPECT_EQ(e.heard, (Sounds{"_97", "_98", "_99"}));
  // The field is written back without the selection's colour.
  EXPECT_EQ(platform::HeadlessBackground(1, 1), 0);
}

TEST_F(FieldTest, CopyWithoutSelectionTakesTheWholeTextAndALineEnd) {
  struct Case {
    const char* name;
    std::function<void()> copy;
  } cases[] = {
      {"Ctrl+C", [] { Char(3); }},
      {"Ctrl+Insert", [] { Press(vk::kInsert, kCtrl); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so that the second cannot pass on what the first one copied.
    platform::HeadlessSetClipboard("");
    c.copy();
    Type("\r");
    Edit("abcd", 4, 4);  // the text fills the field's last position
    EXPECT_EQ(platform::HeadlessClipboard(), "abcd\r\n");
  }
}

// Both cases select "bcd" of "abcde". Rightwards starts behind the a; leftwards goes from the end
// to the e and then back over three characters. The direction must not shift the edges of the
// selection, so the paste gives "aXYe" in both.
TEST_F(FieldTest, SelectionMadeEitherWayIsPastedOverAlike) {
  struct Case {
    const char* name;
    std::function<void()> select;
  } cases[] = {
      {"rightwards", [] {
         Press(vk::kRight);
         for (int i = 0; i < 3; ++i) Press(vk::kRight, kShift);
       }},
      {"leftwards", [] {
         Press(vk::kEnd);
         Press(vk::kLeft);
         for (int i = 0; i < 3; ++i) Press(vk::kLeft, kShift);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::HeadlessSetClipboard("XY\r\nZ");  // only the first line is pasted
    c.select();
    Char(22);  // Ctrl+V
    Type("\r");
    EXPECT_EQ(Edit("abcde").text, "aXYe");
  }
}

// Pasting counts as a first key like typing does, with the same two clicks, but the pasted
// characters are not spoken.
TEST_F(FieldTest, PasteAsTheFirstKeyReplacesTheGivenText) {
  platform::HeadlessSetClipboard("novo");
  Press(vk::kInsert, kShift);
  Type("\r");
  const Edited e = Edit("casa velha");
  EXPECT_EQ(e.text, "novo");
  EXPECT_EQ(e.heard, (Sounds{"click", "click"}));
}

// The letters are heard twice: once as Shift+Right passes them, and again after _DEL as they are
// removed.
TEST_F(FieldTest, ShiftDeleteRemovesTheSelectionSpeakingEachCharacter) {
  Press(vk::kRight, kShift);
  Press(vk::kRight, kShift);
  Press(vk::kDelete, kShift);
  Type("\r");
  const Edited e = Edit("abcd");
  EXPECT_EQ(e.text, "cd");
  EXPECT_EQ(e.heard, (Sounds{"_97", "_98", "_DEL", "_97", "_98"}));
}

// Each F1 reads one piece and moves on to the next, so the fourth press on "o gato 12" finds
// nothing left and beeps. The number is said by its recording, not digit by digit, and "bcd" is
// spelled letter by letter. Reading leaves the text as it was.
TEST_F(FieldTest, F1ReadsWordByWordAndSpellsWhatCannotBePronounced) {
  struct Case {
    std::string text;
    int presses;
    std::vector<std::string> heard;  // "w:..." is the synthesizer speaking it
  } cases[] = {
      {"o gato 12", 4, {"w:o ", "w:gato ", "_doze", "beep"}},
      {"bcd", 1, {"_98", "_99", "_100"}},
      {"xyz", 1, {"w:xyz "}},
      {"(a)", 1, {"_40"}},  // any other character is spelled alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Turns the "w:" entries into the events the synthesizer's speech leaves in the log; the other
    // entries are recording names.
    const Sounds expected = Expect(c.heard);
    for (int i = 0; i < c.presses; ++i) Press(vk::kF1);
    Type("\r");
    const Edited e = Edit(c.text);
    EXPECT_EQ(e.heard, expected);
    EXPECT_EQ(e.text, c.text);
  }
}

// "o gato 12" has words at columns 1, 3 and 8. Two moves right click; the third finds no further
// word, beeps and leaves the cursor at column 10, behind the nine characters. Home is silent, so
// the last beep belongs to Ctrl+Left at the start.
TEST_F(FieldTest, WordMovesClickAndBeepAtTheEnds) {
  int afterRight = 0, afterLeft = 0;
  Press(vk::kRight, kCtrl);
  Press(vk::kRight, kCtrl);
  Press(vk::kRight, kCtrl);  // past the last word
  ColumnInto(afterRight);
  Press(vk::kHome);
  Press(vk::kLeft, kCtrl);
  ColumnInto(afterLeft);
  Type("\r");
  const Edited e = Edit("o gato 12");
  EXPECT_EQ(e.heard, (Sounds{"click", "click", "beep", "beep"}));
  EXPECT_EQ(afterRight, 10);  // after the text
  EXPECT_EQ(afterLeft, 1);
}

TEST_F(FieldTest, CtrlBackspaceDeletesTheWordBeforeTheCursor) {
  struct Case {
    const char* name;
    std::function<void()> place;
    std::string text;
    Sounds heard;
  } cases[] = {
      {"after the last word", [] { Press(vk::kEnd); }, "o gato", {"click", "beep", "click", "_DEL", "_49", "_50"}},
      // On the blank after "gato": the word and the blank after it go.
      {"after a middle word",
       [] {
         Press(vk::kRight, kCtrl);
         Press(vk::kRight, kCtrl);
         Press(vk::kLeft);
       },
       "o 12", {"click", "click", "_32", "click", "click", "click", "_DEL", "_103", "_97", "_116", "_111", "_32"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.place();
    Press(vk::kBack, kCtrl, 8);
    Type("\r");
    const Edited e = Edit("o gato 12");
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.heard, c.heard);
  }
}

// Right speaks the character it passes over and Left the one it lands on, so going right over the
// b and back left both concern the b. Home and End say nothing.
TEST_F(FieldTest, CursorKeysSpeakTheCharacterReachedAndBeepAtTheLimits) {
  Press(vk::kLeft);                   // at position 1
  Press(vk::kRight);                  // a
  Press(vk::kRight, kAlt);            // b's phonetic name, which has no recording here: silent
  Press(vk::kLeft);                   // b
  Press(vk::kHome);
  Press(vk::kRight, kAlt);            // a: its phonetic name
  Press(vk::kEnd);
  Press(vk::kRight);                  // past the text but inside the field: a blank
  Press(vk::kRight);                  // after the last position
  // The cursor may stand one place behind the last position: with a length of 3 that is position
  // 4, which Ctrl+K reports as _quatro.
  Char(11);                           // Ctrl+K: the position
  Type("\r");
  const Edited e = Edit("ab", 3, 3);
  EXPECT_EQ(e.heard, (Sounds{"beep", "_97", "_98", "_FON97", "_32", "beep", "_quatro"}));
}

// The first F4 turns the echo off, so the a is entered in silence; the second turns it on again,
// and the b is heard. The flag is a global, back at its starting value after two presses.
TEST_F(FieldTest, F4SwitchesTheEchoOfTypedCharacters) {
  Press(vk::kF4);
  Type("a");
  Press(vk::kF4);
  Type("b\r");
  const Edited e = Edit("");
  EXPECT_EQ(e.text, "ab");
  EXPECT_EQ(e.heard, (Sounds{"_FALDLG", "_FALACI", "_98"}));
  EXPECT_TRUE(speech::EchoTyping);
}

// Keys that make a character give that character's code, such as 13 or 27; the others give the
// code of the extended key, such as 72 for Up. None of them counts as a first key that replaces
// the text, so "texto" stays and no click is heard.
TEST_F(FieldTest, KeysThatEndTheEditingGiveTheirCode) {
  struct Case {
    const char* name;
    std::function<void()> key;
    int code;
  } cases[] = {
      {"Enter", [] { Type("\r"); }, 13},
      {"Ctrl+Enter", [] { Press(vk::kReturn, kCtrl, 13); }, 10},
      {"Esc", [] { Type("\x1b"); }, 27},
      {"Tab", [] { Type("\t"); }, 9},
      {"Up", [] { Press(vk::kUp); }, 72},
      {"Page Down", [] { Press(vk::kNext); }, 81},
      {"Insert", [] { Press(vk::kInsert); }, 82},
      {"F2", [] { Press(kF2); }, 60},
      {"Ctrl+F9", [] { Press(kF9, kCtrl); }, 102},
      // Alt+1 goes on editing (so does the screen review key, Alt+Ctrl+F9: see review_test).
      {"Alt+1 then Enter", [] { Press(vk::k0 + 1, kAlt | kCtrl); Type("\r"); }, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.key();
    const Edited e = Edit("texto");
    EXPECT_EQ(e.code, c.code);
    EXPECT_EQ(e.text, "texto");
    EXPECT_EQ(e.heard, Sounds{});
  }
}

// AltGr arrives as Ctrl and Alt held together. Only its character, 64, may reach the text, neither
// an extended code nor a Ctrl+Q.
TEST_F(FieldTest, AltGrCodesAreDroppedAndTheirCharacterIsTyped) {
  Press('Q', kCtrl | kAlt, '@');
  Type("\r");
  const Edited e = Edit("");
  EXPECT_EQ(e.text, "@");
  EXPECT_EQ(e.heard, Sounds{"_64"});
}

TEST_F(FieldTest, FieldThatIsNotEditableOnlyMovesAndReads) {
  Type("x");
  Press(vk::kRight);
  Type("\b");
  Press(vk::kDelete);
  Char(25);  // Ctrl+Y
  Press(vk::kInsert, kShift);
  Press(vk::kRight);
  Type("\r");
  // Set after the keys are scripted but before they run, so the paste does have something it could
  // insert.
  platform::HeadlessSetClipboard("zz");
  const Edited e = Edit("ab", 10, 10, false);
  EXPECT_EQ(e.text, "ab");
  // The x gives the two clicks of a first printable key but is not entered. Both Rights speak the
  // a, so the cursor is back at position 1 when the second one comes.
  EXPECT_EQ(e.heard, (Sounds{"click", "click", "_97", "_97"}));
}

TEST_F(FieldTest, CtrlBackslashPlaysTelephoneTonesAtNormalSpeed) {
  sound::WaveFast = true;
  std::vector<bool> fastWhilePlaying;
  StopRecording();
  // Takes over from the fixture's hook, so it has to log the sounds itself. It also notes the
  // speed flag at the moment each block is queued, because the flag is back to true by the time
  // Edit returns.
  platform::CaptureOnQueue([&fastWhilePlaying](size_t blockNumber) {
    fastWhilePlaying.push_back(sound::WaveFast);
    speech_testing::eventLog.events.push_back(Heard(platform::CapturedAudio().blocks[blockNumber].bytes));
  });
  Char(28);
  Type("\r");
  const Edited e = Edit("12#, *a9");
  // The digits and # have tones of their own and the star plays dtmf_X; the comma, the blank and
  // the a are passed over, which leaves five blocks.
  EXPECT_EQ(e.heard, (Sounds{"dtmf_1", "dtmf_2", "dtmf_#", "dtmf_X", "dtmf_9"}));
  EXPECT_EQ(fastWhilePlaying, std::vector<bool>(5, false));
  EXPECT_TRUE(sound::WaveFast);
  // The flag is global and would otherwise carry over into later tests.
  sound::WaveFast = false;
}

TEST_F(FieldTest, TimeAndDateAreSpokenFromTheField) {
  Press(kF8);
  Press(kF8, kCtrl);
  Type("\r");
  const Edited e = Edit("texto");
  // The words spoken depend on the clock, so only the order is checked: an event that begins with
  // _hora must come before the first _de.
  const auto hours = std::find_if(e.heard.begin(), e.heard.end(), [](const std::string& h) { return h.starts_with("_hora"); });
  const auto of = std::find(e.heard.begin(), e.heard.end(), "_de");
  EXPECT_TRUE(hours != e.heard.end() && of != e.heard.end() && hours < of) << ::testing::PrintToString(e.heard);
  EXPECT_EQ(e.text, "texto");
}

// The 2 answers the speed question: it is echoed as _50 but does not enter the field. The restart
// must keep the message directory that was in use.
TEST_F(FieldTest, CtrlF4AsksForTheSpeedAndRestartsSpeech) {
  const std::string messageDir = speech::MessageDir;
  Press(vk::kF4, kCtrl);
  Type("2");
  Type("a\r");  // speech works after the restart
  const Edited e = Edit("");
  EXPECT_EQ(e.heard, (Sounds{"_VELOC", "_50", "_97"}));
  EXPECT_EQ(e.text, "a");
  EXPECT_EQ(speech::MessageDir, messageDir);
}

TEST_F(FieldTest, LongTextScrollsAndTheCursorStaysInTheField) {
  std::string row;
  Press(vk::kEnd);
  // Taken while the cursor is at the end, because leaving the editor scrolls the field back. The
  // field starts at column 5, which is index 4 of the row string.
  Then([&row] { row = platform::HeadlessRow(2); });
  Type("\r");
  const Edited e = Edit(std::string(30, 'a') + "bcde", 10, 40, true, 5, 2);
  // The end of the text is shown, the cursor after it in the field's last column plus one.
  EXPECT_EQ(row.substr(4, 10), "aaaaaabcde");
  // The editing ends with the field's beginning shown again.
  EXPECT_EQ(platform::HeadlessRow(2).substr(4, 10), "aaaaaaaaaa");
  EXPECT_EQ(e.text.size(), 34u);
}

// From column 3, a width of 78 reaches column 80. On row 25 that is the bottom right cell, and
// writing there would scroll the screen, so the field stops at column 79; row 24 may use the full
// width.
TEST_F(FieldTest, FieldOnTheLastRowIsOneColumnNarrower) {
  struct Case {
    int row;
    uint8_t lastCell;
  } cases[] = {{25, ' '}, {24, 'x'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    console::ClrScr();
    console::Write("top");
    Type("\r");
    Edit(std::string(100, 'x'), 78, 255, true, 3, c.row);
    EXPECT_EQ(console::ScreenCharAt(79, c.row), 'x');
    EXPECT_EQ(console::ScreenCharAt(80, c.row), c.lastCell);
    EXPECT_EQ(RowText(1), "top");  // nothing scrolled
  }
}

// The cut applies to the given text even though the caller allows 3000 and no key but Enter is
// pressed.
TEST_F(FieldTest, LengthAbove2048IsCut) {
  Type("\r");
  const Edited e = Edit(std::string(3000, 'x'), 78, 3000);
  EXPECT_EQ(e.text.size(), 2048u);
}

// End puts the cursor on position 4, the last of the field. The d fills it, and the e finds no
// room: it beeps and does not overwrite the d.
TEST_F(FieldTest, TypingIntoTheLastPositionKeepsTheFieldLengthAndBeepsAfterIt) {
  Press(vk::kEnd);
  Type("de\r");
  const Edited e = Edit("abc", 4, 4);
  EXPECT_EQ(e.text, "abcd");
  EXPECT_EQ(e.heard, (Sounds{"_100", "beep"}));
}

}  // namespace
}  // namespace editor_testing
