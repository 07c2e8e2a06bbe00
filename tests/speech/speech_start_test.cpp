// Speech start: the speed, the speed settings, the directories, the external engine branch
// and the end of the program when the synthesizer cannot start.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "diphone/diphone.h"
#include "platform/headless_backend.h"
#include "settings/numbers.h"
#include "sound/wave.h"
#include "speech/config.h"
#include "speech/state.h"
#include "speech_fixture.h"

namespace speech_testing {
namespace {

// Writes settings files, starts speech on them and checks the values that end up in the speech,
// sound and diphone globals. SetUp has already started speech at speed 3, so a test that needs
// other settings has to end speech and start it again, mostly through RestartSpeech. The
// synthesizer tests install their own buffer hook after that restart, since the restart puts the
// fixture's hook back. The case in which SpeechStart ends the program runs in a child process and
// is judged by its exit code and error output.
class SpeechStartTest : public SpeechTest {};

// The value is filled in even when the text is not valid: "40x" gives 40, and a number out of
// range gives the nearest int limit. Callers choose whether to use it: the speed "2x" counts as 2,
// while a pause of "40x" falls back to its default.
TEST(IniIntegerValue, TakesTheLeadingNumberAndTellsWhetherTheTextIsOne) {
  struct Case {
    const char* text;
    int value;
    bool valid;
  } cases[] = {
      {"250", 250, true},   {"  -5", -5, true},  {"+7", 7, true},        {"40x", 40, false},
      {"abc", 0, false},    {"", 0, false},      {"-", 0, false},        {"4 0", 4, false},
      {"2147483647", 2147483647, true},          {"99999999999", 2147483647, false},
      {"-2147483648", -2147483647 - 1, true},    {"-99999999999", -2147483647 - 1, false},
  };
  for (const Case& c : cases) {
    const settings::IniInteger number = settings::IniIntegerValue(c.text);
    EXPECT_EQ(number.value, c.value) << c.text;
    EXPECT_EQ(number.valid, c.valid) << c.text;
  }
}

// A speed of 0 or below asks for the setting, and a setting outside 1 to 5, such as "7", gives 3.
// A caller's speed above 5 also gives 3 and does not fall back to the setting: 6 with "1" ends at
// 33, not 11.
TEST_F(SpeechStartTest, SpeedComesFromTheCallerOrElseTheSettingsAndDefaultsToThree) {
  struct Case {
    int speed;
    std::optional<std::string> setting;  // "VELOCIDADE" of section "TRADUTOR"
    int pausePeriod;                     // "PAUSAPONTO" + the speed used
  } cases[] = {
      {0, "7", 33}, {0, std::nullopt, 33}, {0, "2", 22}, {0, "2x", 22}, {0, "", 33},
      {-1, "1", 11}, {5, "2", 55}, {6, "1", 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " / " + c.setting.value_or("absent"));
    ExtraSettings extra;
    // An absent setting writes no line at all, while an empty one writes the key with nothing
    // after it; both have to lead to speed 3.
    if (c.setting) extra.tradutor = "VELOCIDADE=" + *c.setting + "\n";
    // Every speed gets a different pause, so PausePeriod shows which speed was used.
    extra.sintetizador = "PAUSAPONTO1=11\nPAUSAPONTO2=22\nPAUSAPONTO3=33\nPAUSAPONTO4=44\nPAUSAPONTO5=55\n";
    RestartSpeech(extra, c.speed);
    EXPECT_EQ(speech::PausePeriod, c.pausePeriod);
  }
}

// Speed 2 is loaded, so keys ending in another digit must have no effect. Zero and negative pauses
// are kept as written; only missing, empty or malformed ones, including numbers too large for an
// int, give the default. For the two switches an empty value means no, "nao", "N" and "no" mean
// no, and even "x" means yes. Section and key names match in either case, and the database name is
// cut to eight characters.
TEST_F(SpeechStartTest, SpeedSettingsAbsentEmptyOrMalformedGiveTheDefaults) {
  struct Case {
    const char* file;  // the whole settings file; nullptr: there is none
    int period, comma, colon;
    bool cut, fast;
    const char* dbName;
  } cases[] = {
      {nullptr, 250, 150, 200, false, false, ""},
      {"[SINTETIZADOR]\n", 250, 150, 200, false, false, ""},
      {"[SINTETIZADOR]\nPAUSAPONTO2=\nPAUSAVIRG2=\nPAUSADOISPONTOS2=\nCORTAFALA2=\nRAPIDINHO2=\nDIFONES2=\n", 250, 150,
       200, false, false, ""},
      {"[SINTETIZADOR]\nPAUSAPONTO2=abc\nPAUSAVIRG2=40x\nPAUSADOISPONTOS2=99999999999\n", 250, 150, 200, false, false,
       ""},
      {"[SINTETIZADOR\nPAUSAPONTO2 100\n=5\nPAUSAVIRG2\n", 250, 150, 200, false, false, ""},
      {"[SINTETIZADOR]\nPAUSAPONTO2=0\nPAUSAVIRG2= 75\nPAUSADOISPONTOS2=-5\n", 0, 75, -5, false, false, ""},
      {"[SINTETIZADOR]\nPAUSAPONTO1=1\nPAUSAPONTO3=3\nCORTAFALA1=Sim\n", 250, 150, 200, false, false, ""},
      {"[SINTETIZADOR]\nCORTAFALA2=Sim\nRAPIDINHO2=s\n", 250, 150, 200, true, true, ""},
      {"[SINTETIZADOR]\nCORTAFALA2=nao\nRAPIDINHO2=N\n", 250, 150, 200, false, false, ""},
      {"[SINTETIZADOR]\nCORTAFALA2=x\nRAPIDINHO2=no\n", 250, 150, 200, true, false, ""},
      {"[sintetizador]\ndifones2=LONGNAME123\n", 250, 150, 200, false, false, "LONGNAME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "no settings file");
    // SetUp and the previous case leave a settings file behind; without this the nullptr case
    // would read it.
    std::filesystem::remove(settings_.dir().path() + "/config/kalimo/KALIMO.INI");
    if (c.file) settings_.UserIni(c.file);
    // Both switches start at the opposite of the expected value, so the check fails if loading
    // leaves them untouched.
    sound::WaveCut = !c.cut;
    sound::WaveFast = !c.fast;
    speech::LoadSpeedSettings(2);
    EXPECT_EQ(speech::PausePeriod, c.period);
    EXPECT_EQ(speech::PauseComma, c.comma);
    EXPECT_EQ(speech::PauseColon, c.colon);
    EXPECT_EQ(sound::WaveCut, c.cut);
    EXPECT_EQ(sound::WaveFast, c.fast);
    EXPECT_EQ(diphone::DiphoneDbName, c.dbName);
  }
}

// (sample value, count) runs of what the synthesizer hands over.
std::vector<std::pair<int, int>> handedRuns;
// Skips the 44-byte WAVE header and adds to handedRuns without clearing it. Neighbouring units
// with the same sample value merge into one run, so two whole units of 1000 samples show up as
// {24, 2000}.
void TakeRuns(const uint8_t* image, size_t size) {
  for (size_t i = 44; i < size; ++i) {
    if (!handedRuns.empty() && handedRuns.back().first == image[i]) {
      ++handedRuns.back().second;
    } else {
      handedRuns.emplace_back(image[i], 1);
    }
  }
}

// The cut shortens only the unstressed unit: 1000 - 40 = 960 samples, where "40x" still counts as
// 40. A cut of 1000 would leave nothing, so the minimum of 300 takes over. In the third case
// "300x" and "100x" count as not set, so the unstressed unit and the pause both vanish and only
// the stressed unit is heard. A word pause of 250 comes out as 200 samples.
TEST_F(SpeechStartTest, CutMinimumAndWordPauseReachTheSynthesizer) {
  WriteUnits({{"$KA", 24, 1000}});
  using Runs = std::vector<std::pair<int, int>>;
  struct Case {
    const char* settings;
    Runs sound;  // of "[ka][kA]": an unstressed unit, the word pause, a stressed unit
  } cases[] = {
      {"CORTEFON2=40x\nSOBRAFON2=40x\nINTERPAL2=250\n", {{24, 960}, {128, 200}, {24, 1000}}},
      {"CORTEFON2=1000\nSOBRAFON2=300\nINTERPAL2=100\n", {{24, 300}, {128, 100}, {24, 1000}}},
      {"CORTEFON2=1000\nSOBRAFON2=300x\nINTERPAL2=100x\n", {{24, 1000}}},
      {"", {{24, 2000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    RestartSpeech(ExtraSettings{"", c.settings, ""}, 2);
    handedRuns.clear();
    // This must follow RestartSpeech, which installs the fixture's own buffer hook each time.
    diphone::SetBufferHook(TakeRuns);
    diphone::DiphoneSpeak("[ka][kA]", false);
    EXPECT_EQ(handedRuns, c.sound);
  }
}

// A backslash is added to a directory that does not end in a separator, even to one written with
// forward slashes. A trailing "/" is left alone, and so is an empty name.
TEST_F(SpeechStartTest, DirectoriesOfTheRecordings) {
  EXPECT_EQ(speech::LettersDir, lettersDir_ + "\\");
  speech::SpeechEnd();
  speech::SpeechStart(3, "");
  EXPECT_EQ(speech::MessageDir, "") << "an empty message directory stays empty";
  speech::SpeechEnd();
  speech::SpeechStart(3, "c:\\tesmar\\som\\tavirel");
  EXPECT_EQ(speech::MessageDir, "c:\\tesmar\\som\\tavirel\\");
  speech::SpeechEnd();
  speech::SpeechStart(3, "/tmp/sons/");
  EXPECT_EQ(speech::MessageDir, "/tmp/sons/");
}

TEST_F(SpeechStartTest, LettersDirectoryIsReadFromTheSystemSettingsOnly) {
  // Only the start directory has a settings file: the synthesizer finds its directories there,
  // but the letters directory of the recordings does not come from it.
  const std::string start = "[TRADUTOR]\nDIRLETRAS=" + lettersDir_ + "\nDIRDIFONES=" + unitsDir_ +
                            "\n[SINTETIZADOR]\nDIFONES3=FIXTURE\n";
  // SetUp wrote a user settings file with DIRLETRAS in it, which would otherwise supply the
  // directory.
  std::filesystem::remove(settings_.dir().path() + "/config/kalimo/KALIMO.INI");
  settings_.StartIni(start);
  speech::SpeechEnd();
  speech::SpeechStart(3, messagesDir_);
  // The built-in directory shows that DIRLETRAS in the start file was ignored. Speech still has to
  // start from that file, because SpeechStart ends the program when the synthesizer finds no
  // database.
  EXPECT_EQ(speech::LettersDir, "c:\\tesmar\\som\\letras\\");
}

// An absent or empty SAPI, or one beginning with N or n, means no engine, while "S" and "1" ask
// for one. SynthType takes the configured type even though the open fails, so it tells that an
// engine was tried; SynthActive tells that none is in use.
TEST_F(SpeechStartTest, ExternalEngineIsTriedOnlyWhenConfiguredAndAFailedOpenLeavesTheOwnRoute) {
  struct Case {
    const char* tradutor;
    const char* servfala;
    int synthType;  // 4 when no engine was tried
  } cases[] = {
      {"", "[SERVFALA]\nTIPOSAPI=5\n", 4},
      {"SAPI=N\n", "[SERVFALA]\nTIPOSAPI=5\n", 4},
      {"SAPI=nao\n", "[SERVFALA]\nTIPOSAPI=5\n", 4},
      {"SAPI=\n", "[SERVFALA]\nTIPOSAPI=5\n", 4},
      {"SAPI=S\n", "[SERVFALA]\nTIPOSAPI=5\nVELOCIDADE=12\n", 5},
      {"SAPI=1\n", "[SERVFALA]\nTIPOSAPI=54\n", 54},
  };
  // The speech-dispatcher engines find no server there.
  const std::string noServer = "unix_socket:" + settings_.dir().path() + "/no-server.sock";
  ::setenv("SPEECHD_ADDRESS", noServer.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tradutor) + c.servfala);
    // A failed attempt leaves its type behind, so each case starts again from 4.
    speech::SynthType = 4;
    RestartSpeech(ExtraSettings{c.tradutor, "", c.servfala});
    EXPECT_EQ(speech::SynthType, c.synthType);
    EXPECT_FALSE(speech::SynthActive);
    speech::Speak("7");
    EXPECT_EQ(TakeEvents(), std::vector<std::string>{"_sete"}) << "the own route speaks";
  }
  ::unsetenv("SPEECHD_ADDRESS");
}

// Rows 1 and 2 of the console, written to standard error as the child process ends (bytes
// beyond ASCII as "?").
void PrintRowsAtExit() {
  for (int row = 1; row <= 2; ++row) {
    // Trailing blanks go so that the expected text can end each row directly with a line break.
    std::string text = platform::HeadlessRow(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    for (char& c : text) {
      // The cast is needed because char may be signed, which would make the bytes from 128 up
      // negative and the comparison false.
      if (static_cast<unsigned char>(c) >= 128) c = '?';
    }
    std::fprintf(stderr, "row %d: %s\n", row, text.c_str());
  }
}

// The number in the first row tells the causes apart: 1 when the database is not found, 2 when the
// rules file is missing. Exit code 0 is the program ending itself, while 3 would mean that
// SpeechStart returned.
TEST_F(SpeechStartTest, SynthesizerThatCannotStartEndsTheProgramAfterTwoLinesAndEnter) {
  struct Case {
    const char* dbName;
    bool withRules;
    const char* output;
  } cases[] = {
      {"NOPE", true, "row 1: Erro de inicializa\\?\\?o: 1\nrow 2: Banco de dados de voz: NOPE\n"},
      {"FIXTURE", false, "row 1: Erro de inicializa\\?\\?o: 2\nrow 2: Banco de dados de voz: FIXTURE\n"},
  };
  // Files deleted by the child are gone for later cases as well, so the case that removes the
  // rules comes last.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dbName);
    // The rows are printed by an exit handler because SpeechStart does not return here. The
    // expected text is a regular expression, hence the escaped "?" for each replaced byte.
    EXPECT_EXIT(
        {
          if (!c.withRules) std::filesystem::remove(unitsDir_ + "/regras.rgr");
          WriteSettings(ExtraSettings{"", std::string("DIFONES4=") + c.dbName + "\n", ""});
          std::atexit(PrintRowsAtExit);
          platform::HeadlessSetStarvationLimit(2000);
          platform::HeadlessTypeWhenIdle("\r");  // typed only once the program waits for it
          speech::SpeechStart(4, messagesDir_);
          std::fprintf(stderr, "speech started\n");
          std::exit(3);
        },
        testing::ExitedWithCode(0), c.output);
  }
}

}  // namespace
}  // namespace speech_testing
