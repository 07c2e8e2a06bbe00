// The recordings the build installs: every name the program can ask for must be there, audible,
// trimmed and as loud as the others of its voice: the own voice's letters and words in the
// canonical 8-bit mono 11025 Hz form, the program's messages as the Portuguese voice says them,
// 16-bit mono 16000 Hz.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "message_catalogue.h"
#include "platform/paths.h"
#include "recordings/wave_reading.h"

namespace fs = std::filesystem;
using recordings_test::ReadWave;
using recordings_test::WaveFile;
using recordings_test::WaveForm;

namespace {

std::string DataDir() {
  const char* from_environment = std::getenv("KALIMO_TEST_DATA");
  std::string dir = from_environment && *from_environment ? from_environment : KALIMO_DATA_DIR;
  return dir + "/";
}

std::string LettersDir() { return DataDir() + "som/letras/"; }
std::string MessagesDir() { return DataDir() + "som/tavirel/"; }

struct DialTone {
  const char* name;
  double low_hz;
  double high_hz;
};
// The keypad's standard pairs; "*" is recorded under the name with X.
const DialTone kDialTones[] = {
    {"dtmf_1", 697, 1209}, {"dtmf_2", 697, 1336}, {"dtmf_3", 697, 1477},
    {"dtmf_4", 770, 1209}, {"dtmf_5", 770, 1336}, {"dtmf_6", 770, 1477},
    {"dtmf_7", 852, 1209}, {"dtmf_8", 852, 1336}, {"dtmf_9", 852, 1477},
    {"dtmf_X", 941, 1209}, {"dtmf_0", 941, 1336}, {"dtmf_#", 941, 1477}};
const double kKeypadFrequencies[] = {697, 770, 852, 941, 1209, 1336, 1477, 1633};

// Number words as the number speller writes them (Windows-1252), turned into recording names
// by the player's rule: nasal tildes dropped, "dezessete" kept apart from "dezesseis", "_" in
// front, at most 8 characters.
std::vector<std::string> NumberWordNames() {
  const std::vector<std::string> words = {
      "zero", "um", "dois", "tres", "quatro", "cinco", "seis", "sete", "oito", "nove",
      "dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito",
      "dezenove", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta",
      "noventa", "cem", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos",
      "seiscentos", "setecentos", "oitocentos", "novecentos", "mil", "milh\xE3o",
      "milh\xF5" "es", "bilh\xE3o", "bilh\xF5" "es", "trilh\xE3o", "trilh\xF5" "es", "e"};
  std::vector<std::string> names = {"_uma", "_duas"};  // feminine forms of the last word
  for (std::string word : words) {
    std::replace(word.begin(), word.end(), '\xE3', 'a');
    std::replace(word.begin(), word.end(), '\xF5', 'o');
    if (word == "dezessete") word = "dezeset";
    names.push_back(("_" + word).substr(0, 8));
  }
  return names;
}

// Every name looked for in the letters directory.
std::vector<std::string> LetterDirectoryNames() {
  std::vector<std::string> names;
  // Every byte a key or a text can bring: the single-key echo names control keys too. The
  // five codes that Windows-1252 leaves undefined never reach the program.
  for (int code = 0; code <= 255; ++code) {
    if (code == 129 || code == 141 || code == 143 || code == 144 || code == 157) continue;
    names.push_back("_" + std::to_string(code));
  }
  for (const std::string& name : NumberWordNames()) names.push_back(name);
  for (const char* name : {"_zero", "_MENOS", "_hora", "_horas", "_minuto", "_minutos",
                           "_primeir", "_de", "_e"})
    names.push_back(name);
  for (const char* day : {"Domingo", "Segunda", "Terca", "Quarta", "Quinta", "Sexta", "Sabado"})
    names.push_back(std::string("_") + day);
  for (const char* month : {"Janeiro", "Fevereiro", "Marco", "Abril", "Maio", "Junho", "Julho",
                            "Agosto", "Setembro", "Outubro", "Novembro", "Dezembro"})
    names.push_back("_" + std::string(month).substr(0, 7));
  for (const char* prompt :
       {"_DEL", "_APFCPO", "_APICPO", "_CPOAPA", "_FALACI", "_FALDLG", "_VELOC"})
    names.push_back(prompt);
  for (int code = 'A'; code <= 'Z'; ++code) names.push_back("_FON" + std::to_string(code));
  for (int code = 'a'; code <= 'z'; ++code) names.push_back("_FON" + std::to_string(code));
  for (const DialTone& tone : kDialTones) names.push_back(tone.name);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Every key of the message catalogue, which the program's table is made from too.
std::vector<std::string> MessageKeys() {
  std::ifstream in(KALIMO_MESSAGE_CATALOGUE, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const messages::ParsedCatalogue catalogue = messages::ParseMessageCatalogue(content);
  std::vector<std::string> keys;
  for (const messages::CatalogueEntry& entry : catalogue.entries) keys.push_back(entry.key);
  return keys;
}
const std::vector<std::string> kMessageKeys = MessageKeys();

struct RecordingPath {
  std::string path;
  WaveForm form;
};

// Every recording path the program can ask for, with the name exactly as the program writes it,
// and the form of its voice.
std::vector<RecordingPath> AllRecordingPaths() {
  std::vector<RecordingPath> paths;
  for (const std::string& name : LetterDirectoryNames()) {
    paths.push_back({LettersDir() + name + ".wav", recordings_test::kOwnVoiceForm});
  }
  if (KALIMO_MESSAGE_RECORDINGS) {
    for (const std::string& key : kMessageKeys) {
      paths.push_back({MessagesDir() + key + ".wav", recordings_test::kPortugueseVoiceForm});
    }
  }
  return paths;
}

// What is wrong with one recording, or "".
std::string Problem(const RecordingPath& recording, const WaveFile& wave) {
  if (!fs::is_regular_file(recording.path)) return "missing";
  if (!wave.readable) return "unreadable";
  if (!wave.header_problem.empty()) return wave.header_problem;
  // Every recording is levelled to -20 dBFS, its peaks well above an eighth of full scale.
  const bool pcm16 = recording.form.bits == 16;
  if (recordings_test::PeakDeviation(wave.samples) < 16) return "silent or nearly so";
  // Trimmed: sound within 30 ms of the start and 50 ms of the end. Sound is anything beyond the
  // last step of the 8-bit scale, or above -60 dBFS in a 16-bit file, whose words fade out far
  // below one 8-bit step (the voice's pauses are exact zeros).
  std::vector<bool> audible;
  if (pcm16) {
    for (int16_t v : wave.pcm16) audible.push_back(std::abs(int(v)) >= 32);
  } else {
    for (uint8_t v : wave.samples) audible.push_back(std::abs(int(v) - 128) >= 2);
  }
  const long first = std::find(audible.begin(), audible.end(), true) - audible.begin();
  const long last_gap = std::find(audible.rbegin(), audible.rend(), true) - audible.rbegin();
  const long rate = recording.form.rate;
  if (first > rate * 30 / 1000) return "leading silence of " + std::to_string(first) + " samples";
  if (last_gap > rate * 50 / 1000) return "trailing silence of " + std::to_string(last_gap) + " samples";
  return "";
}

class RecordingsData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::is_directory(LettersDir()))
        << "no built recordings in " << LettersDir() << " (build the data first)";
  }
};

TEST_F(RecordingsData, EveryNameTheProgramAsksForIsAWellFormedAudibleRecording) {
  std::string failures;
  for (const RecordingPath& recording : AllRecordingPaths()) {
    std::string problem = Problem(recording, ReadWave(recording.path, recording.form));
    if (!problem.empty()) failures += "\n  " + recording.path + ": " + problem;
  }
  EXPECT_TRUE(failures.empty()) << failures;
}

TEST_F(RecordingsData, NumberWordsFitTheJoiningBuffer) {
  // The number player takes at most 30000 samples from one word file; a longer word is cut.
  for (const std::string& name : NumberWordNames()) {
    WaveFile wave = ReadWave(LettersDir() + name + ".wav");
    EXPECT_LE(wave.samples.size(), 30000u) << name;
  }
}

TEST_F(RecordingsData, TheRecordingsOfEveryVoiceSoundAtTheOneSpeechLevel) {
  // The builder levels every recording to -20 dBFS over the frames that sound, the level the
  // voices speak at live, so that no voice and no recording jumps out of the dialogue.
  for (const WaveForm form : {recordings_test::kOwnVoiceForm, recordings_test::kPortugueseVoiceForm}) {
    SCOPED_TRACE(form.bits);
    std::vector<std::pair<double, std::string>> levels;
    for (const RecordingPath& recording : AllRecordingPaths()) {
      if (recording.form.bits != form.bits) continue;
      WaveFile wave = ReadWave(recording.path, form);
      if (wave.samples.empty()) continue;  // reported by the test above
      levels.emplace_back(recordings_test::SpokenLevelDb(wave.samples), recording.path);
    }
    if (levels.empty()) continue;
    std::sort(levels.begin(), levels.end());
    const double median = levels[levels.size() / 2].first;
    EXPECT_NEAR(median, -20.0, 1.5) << "most recordings of " << form.bits << " bits";
    const double tolerance = form.bits == 8 ? 2.5 : 4.0;
    for (const auto& [level, path] : levels) {
      EXPECT_NEAR(level, median, tolerance) << path << " is " << level << " dB, most are " << median;
    }
  }
}

TEST_F(RecordingsData, KeyTonesHoldTheirTwoKeypadFrequencies) {
  for (const DialTone& tone : kDialTones) {
    WaveFile wave = ReadWave(LettersDir() + tone.name + ".wav");
    ASSERT_FALSE(wave.samples.empty()) << tone.name;
    EXPECT_GE(wave.samples.size(), 11025u * 40 / 1000) << tone.name << " is shorter than 40 ms";
    const double low = recordings_test::PowerAt(wave.samples, tone.low_hz, 11025);
    const double high = recordings_test::PowerAt(wave.samples, tone.high_hz, 11025);
    for (double other : kKeypadFrequencies) {
      if (other == tone.low_hz || other == tone.high_hz) continue;
      const double power = recordings_test::PowerAt(wave.samples, other, 11025);
      EXPECT_GT(low, 20 * power) << tone.name << " at " << other << " Hz";
      EXPECT_GT(high, 20 * power) << tone.name << " at " << other << " Hz";
    }
    // Neither frequency may drown the other (a receiver wants them within a few dB).
    EXPECT_NEAR(10 * std::log10(high / low), 0.0, 3.0) << tone.name;
  }
}

TEST_F(RecordingsData, MessageRecordingsFollowTheBuildOption) {
  ASSERT_FALSE(kMessageKeys.empty()) << "no message in " << KALIMO_MESSAGE_CATALOGUE;
  for (const std::string& key : kMessageKeys) {
    const bool present = fs::is_regular_file(MessagesDir() + key + ".wav");
    EXPECT_EQ(present, bool(KALIMO_MESSAGE_RECORDINGS)) << key;
  }
}

TEST_F(RecordingsData, ProgramDefaultDirectoriesReachTheRecordings) {
  // The program asks through its built-in "c:\tesmar\..." defaults, mapped onto the data.
  platform::SetDataDir(DataDir());
  EXPECT_TRUE(platform::FileExists(platform::NativePath("c:\\tesmar\\som\\letras\\_zero.wav")));
  EXPECT_TRUE(platform::FileExists(platform::NativePath("c:\\tesmar\\som\\letras\\_FEVEREI.wav")))
      << "names are found without regard to case";
  if (KALIMO_MESSAGE_RECORDINGS) {
    EXPECT_TRUE(platform::FileExists(platform::NativePath("c:\\tesmar\\som\\tavirel\\QBINIC.wav")));
  }
}

}  // namespace
