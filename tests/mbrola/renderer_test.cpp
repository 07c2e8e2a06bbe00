// The renderer through its C entry points, on a small database made by the test: periodic
// vowels with their pitch marks at every period's peak, a noise consonant and silence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/console_fixture.h"
#include "mbrola/database_format.h"
#include "mbrola/mbrola_api.h"
#include "mbrola/sound_measures.h"

namespace {

using testing_support::LargestStep;
using testing_support::PitchAt;

constexpr int kRate = 16000;
constexpr int kPeriod = 160;      // the fixture's voice: 100 Hz
constexpr int kHalf = 5 * kPeriod;  // each half of a diphone

// Half a phone of the fixture: vowels are sums of harmonics peaking once a period, phase
// samples before each period's start (at its start when 0), "s" is noise, "_" silence.
std::vector<int16_t> HalfPhone(const std::string& phone, int seed, int phase) {
  std::vector<int16_t> out(kHalf, 0);
  if (phone == "_") return out;
  if (phone == "s") {
    std::mt19937 noise(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> value(-3000, 3000);
    for (auto& v : out) v = static_cast<int16_t>(value(noise));
    return out;
  }
  const double level = phone == "a" ? 6000 : 4000;
  const int harmonics = phone == "a" ? 8 : 4;
  for (int t = 0; t < kHalf; ++t) {
    double v = 0;
    for (int h = 1; h <= harmonics; ++h) v += std::cos(2 * M_PI * h * (t + phase) / kPeriod) / h;
    out[static_cast<size_t>(t)] = static_cast<int16_t>(std::lround(level * v / 2));
  }
  return out;
}

// A diphone whose pitch marks lie on the peaks; cut phase samples after a peak (a voice's
// diphones are cut wherever the middle of a phone falls, so a mark may lie right at an end).
mbrola::DiphoneData MakeDiphone(const std::string& left, const std::string& right, int seed, int phase) {
  mbrola::DiphoneData d;
  d.left = left;
  d.right = right;
  const auto a = HalfPhone(left, seed, phase), b = HalfPhone(right, seed + 1, phase);
  d.samples.insert(d.samples.end(), a.begin(), a.end());
  d.samples.insert(d.samples.end(), b.begin(), b.end());
  d.boundary = kHalf;
  for (int t = (kPeriod - phase) % kPeriod; t < 2 * kHalf; t += kPeriod) {
    const bool voiced = (t < kHalf ? left : right) != "_" && (t < kHalf ? left : right) != "s";
    d.marks.push_back({static_cast<uint32_t>(t), static_cast<uint16_t>(kPeriod), voiced});
  }
  return d;
}

// Every diphone of "_", "a", "i" and "s" except those named in leftOut.
std::string FixtureDatabase(const std::set<std::string>& leftOut = {}, int phase = 0) {
  mbrola::DatabaseContent db;
  db.sampleRate = kRate;
  db.defaultPitch = 100;
  db.info = "fixture voice";
  int seed = 1;
  for (const char* l : {"_", "a", "i", "s"}) {
    for (const char* r : {"_", "a", "i", "s"}) {
      if (!leftOut.count(std::string(l) + "-" + r)) db.diphones.push_back(MakeDiphone(l, r, seed, phase));
      seed += 2;
    }
  }
  return mbrola::SerializeDatabase(db);
}

std::string ErrorText() {
  char text[256];
  lastErrorStr_MBR(text, sizeof(text));
  return text;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override { Init(FixtureDatabase()); }
  void TearDown() override { close_MBR(); }

  void Init(const std::string& bytes) {
    path_ = dir_.Write("voice.db", bytes);
    ASSERT_EQ(init_MBR(path_.data()), 0) << ErrorText();
  }

  // Writes each line, flushes, and reads everything back.
  static std::vector<int16_t> Render(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      std::string text = line + "\r\n";
      write_MBR(text.data());
    }
    flush_MBR();
    return ReadAll();
  }
  static std::vector<int16_t> ReadAll() {
    std::vector<int16_t> out;
    short buffer[1000];
    for (int n; (n = read_MBR(buffer, 1000)) > 0;) out.insert(out.end(), buffer, buffer + n);
    return out;
  }

  testing_support::ScratchDir dir_;
  std::string path_;
};

TEST_F(RendererTest, OutputLastsAsLongAsThePhones) {
  struct Case {
    std::vector<std::string> lines;
    double milliseconds;
  };
  const Case cases[] = {
      {{"_ 100", "a 200", "_ 100"}, 400},
      {{"_ 50", "a 30", "i 30", "a 30", "_ 50"}, 190},                    // shorter than the recording
      {{"_ 20", "a 1000 0 150 100 90", "s 300", "i 250", "_ 20"}, 1590},  // much longer
      {{"a 77.5", "s 12", "i 40.25"}, 129.75},
      {{"_ 2000"}, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.back());
    const auto out = Render(c.lines);
    const double expected = c.milliseconds * kRate / 1000;
    EXPECT_NEAR(static_cast<double>(out.size()), expected, kPeriod * c.lines.size());
    EXPECT_EQ(lastError_MBR(), 0) << ErrorText();
  }
}

TEST_F(RendererTest, PitchFollowsTheTargets) {
  for (double hz : {70.0, 100.0, 150.0, 220.0}) {
    SCOPED_TRACE(hz);
    const std::string target = std::to_string(static_cast<int>(hz));
    const auto out = Render({"_ 50", "a 500 0 " + target + " 100 " + target, "_ 50"});
    EXPECT_NEAR(PitchAt(out, 4000, 1600, kRate), hz, hz * 0.05);
  }
  // A rise from 100 to 200 Hz across a long vowel, measured around a quarter, a half and three
  // quarters of the way; targets in the following phone are interpolated to as well.
  const auto rise = Render({"_ 50", "a 800 0 100", "i 200 100 200", "_ 50"});
  for (double at : {0.25, 0.5, 0.75}) {
    SCOPED_TRACE(at);
    const double ms = 50 + at * 1000;
    const double hz = 100 + 100 * at;
    const auto center = static_cast<size_t>(ms * kRate / 1000);
    EXPECT_NEAR(PitchAt(rise, center - 400, 800, kRate), hz, hz * 0.05);
  }
  // No targets at all: the database's own pitch.
  const auto flat = Render({"_ 50", "a 400", "_ 50"});
  EXPECT_NEAR(PitchAt(flat, 3200, 1600, kRate), 100.0, 5.0);
}

TEST_F(RendererTest, JoinsAreNoSteeperThanTheVoice) {
  // Vowels only: the fixture's noise and its onsets after silence have steep steps of their own.
  const std::vector<std::string> lines = {"_ 60",         "a 120 50 130", "i 120 50 120",
                                          "a 120 50 110", "i 150 50 100", "_ 60"};
  int steepest = 0;  // in the recorded vowels
  for (const char* vowel : {"a", "i"}) {
    const auto half = HalfPhone(vowel, 0, 0);
    steepest = std::max(steepest, LargestStep(std::vector<int16_t>(half.begin(), half.end()), 0, half.size()));
  }
  // The joins lie in the middle of each phone.
  std::vector<size_t> joins;
  double ms = 0;
  for (const std::string& line : lines) {
    const double d = std::stod(line.substr(line.find(' ') + 1));
    joins.push_back(static_cast<size_t>((ms + d / 2) * kRate / 1000));
    ms += d;
  }
  // Diphones cut at a pitch mark, and cut 4 samples after one: a window around the mark at
  // either end of a diphone reaches past its samples.
  for (const int phase : {0, 4}) {
    SCOPED_TRACE(phase);
    close_MBR();
    Init(FixtureDatabase({}, phase));
    const auto out = Render(lines);
    for (size_t k = 1; k + 1 < joins.size(); ++k) {
      SCOPED_TRACE(lines[k]);
      // Around the join, as far as the windows that make it reach.
      EXPECT_LE(LargestStep(out, joins[k] - 2 * kPeriod, joins[k] + 2 * kPeriod), steepest * 5 / 4);
    }
  }
}

TEST_F(RendererTest, AMissingDiphoneIsSilenceAndATextInNoErrorMode) {
  close_MBR();
  Init(FixtureDatabase({"a-s"}));
  setNoError_MBR(1);
  EXPECT_EQ(getNoError_MBR(), 1);
  const auto out = Render({"_ 100", "a 200", "s 200", "_ 100"});
  EXPECT_NEAR(static_cast<double>(out.size()), 600.0 * 16, kPeriod * 4);
  // From the middle of a to the middle of s: nothing but the windows reaching in at its ends.
  const size_t from = 200 * 16 + kPeriod, to = 400 * 16 - kPeriod;
  int loudest = 0;
  for (size_t i = from; i < to; ++i) loudest = std::max(loudest, std::abs(static_cast<int>(out[i])));
  EXPECT_EQ(loudest, 0);
  EXPECT_GT(LargestStep(out, 100 * 16, 200 * 16), 0) << "the diphones around it still sound";
  EXPECT_EQ(lastError_MBR(), 0);
  EXPECT_NE(ErrorText().find("a-s"), std::string::npos) << ErrorText();

  // The same text with missing diphones as errors: the write says so.
  setNoError_MBR(0);
  reset_MBR();
  std::string text = "_ 100\na 200\ns 200\n_ 100\n";
  EXPECT_LT(write_MBR(text.data()), 0);
  EXPECT_NE(lastError_MBR(), 0);
  EXPECT_NE(ErrorText().find("a-s"), std::string::npos) << ErrorText();
  reset_MBR();
  EXPECT_EQ(lastError_MBR(), 0);
  EXPECT_EQ(Render({"_ 50", "i 100", "_ 50"}).size(), 200u * 16) << "a reset leaves it ready";
}

TEST_F(RendererTest, BadLinesAreErrorsWithATextAndTheNextLinesStillWork) {
  const char* bad[] = {"a", "a x", "a -5", "a 10 50", "a 10 50 x", "a 10 50 0", "a 1e9", "a nan", "zz 100"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    reset_MBR();
    std::string text = std::string(line) + "\n";
    EXPECT_LT(write_MBR(text.data()), 0);
    EXPECT_NE(lastError_MBR(), 0);
    EXPECT_FALSE(ErrorText().empty());
  }
  reset_MBR();
  EXPECT_EQ(Render({"; a comment", "_ 50 ; and another", "a 100", "_ 50"}).size(), 200u * 16);
}

TEST_F(RendererTest, ADatabaseThatIsMissingOrDamagedIsRefused) {
  close_MBR();
  std::string good = FixtureDatabase();
  std::string badMagic = good;
  badMagic[0] = 'X';
  std::string badMark = good;
  // The first diphone's first pitch mark placed beyond its samples: after the header and the
  // 16 diphone records (one-letter names), its position's low bytes.
  const size_t header = 8 + 4 * 4 + 2 + 2 + std::string("fixture voice").size();
  const size_t marks = header + 16 * (1 + 1 + 1 + 1 + 5 * 4);
  badMark[marks + 0] = '\xFF';
  badMark[marks + 1] = '\xFF';
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"bad magic", badMagic},
      {"cut short", good.substr(0, good.size() / 2)},
      {"mark outside its diphone", badMark},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    std::string path = dir_.Write("damaged.db", bytes);
    EXPECT_LT(init_MBR(path.data()), 0);
    EXPECT_NE(lastError_MBR(), 0);
    EXPECT_FALSE(ErrorText().empty());
    std::string line = "a 100\n";
    EXPECT_LT(write_MBR(line.data()), 0) << "nothing is loaded";
  }
  std::string missing = dir_.path() + "/none.db";
  EXPECT_LT(init_MBR(missing.data()), 0);
  Init(good);
}

TEST_F(RendererTest, LinesMaySpanWritesAndAHashFlushes) {
  std::string part1 = "_ 5", part2 = "0\na 1", part3 = "00\n_ 50\n#\ni 100\n";
  write_MBR(part1.data());
  write_MBR(part2.data());
  write_MBR(part3.data());
  EXPECT_EQ(ReadAll().size(), 200u * 16) << "the utterance ended at the hash";
  flush_MBR();
  EXPECT_EQ(ReadAll().size(), 100u * 16);
}

TEST_F(RendererTest, VolumeRateTypesNamesAndInformation) {
  const std::vector<std::string> lines = {"_ 50", "a 200 50 120", "_ 50"};
  const auto normal = Render(lines);
  setVolumeRatio_MBR(0.5f);
  EXPECT_FLOAT_EQ(getVolumeRatio_MBR(), 0.5f);
  const auto soft = Render(lines);
  ASSERT_EQ(soft.size(), normal.size());
  for (size_t i = 0; i < soft.size(); i += 97) EXPECT_NEAR(soft[i], normal[i] / 2.0, 1.0);
  setVolumeRatio_MBR(1.0f);

  EXPECT_EQ(getFreq_MBR(), kRate);
  setFreq_MBR(8000);
  EXPECT_EQ(getFreq_MBR(), 8000);
  EXPECT_EQ(Render(lines).size(), 300u * 8);
  setFreq_MBR(kRate);

  // Unsigned 8-bit samples are the high bytes of the 16-bit ones, moved up by 128.
  for (const std::string& line : lines) {
    std::string text = line + "\n";
    write_MBR(text.data());
  }
  flush_MBR();
  std::vector<uint8_t> bytes(normal.size());
  ASSERT_EQ(readtype_MBR(bytes.data(), static_cast<int>(bytes.size()), 1), static_cast<int>(normal.size()));
  for (size_t i = 0; i < bytes.size(); i += 101) EXPECT_EQ(bytes[i], static_cast<uint8_t>((normal[i] >> 8) + 128));
  EXPECT_LT(readtype_MBR(bytes.data(), 10, 99), 0);

  // A clone answers to a new name; a rename hides the old one.
  close_MBR();
  std::string renames = "i ee", clones = "a ah";
  ASSERT_EQ(init_rename_MBR(path_.data(), renames.data(), clones.data()), 0);
  EXPECT_EQ(Render({"_ 50", "ah 100", "ee 100", "_ 50"}).size(), 300u * 16);
  EXPECT_EQ(lastError_MBR(), 0) << ErrorText();
  std::string old = "i 100\n";
  EXPECT_LT(write_MBR(old.data()), 0);

  char text[200];
  EXPECT_GT(getVersion_MBR(text, sizeof(text)), 0);
  EXPECT_EQ(getDatabaseInfo_MBR(text, sizeof(text), 0), static_cast<int>(std::string("fixture voice").size()));
  EXPECT_STREQ(text, "fixture voice");
  EXPECT_EQ(getDatabaseInfo_MBR(text, 4, 0), 3) << "cut to the room given";
  EXPECT_EQ(getDatabaseInfo_MBR(text, sizeof(text), 1), 0);

  void* phone = init_Phone(old.data(), 100.0f);
  appendf0_Phone(phone, 50.0f, 120.0f);
  reset_Phone(phone);
  close_Phone(phone);
  setParser_MBR(nullptr);
}

TEST_F(RendererTest, FuzzedLinesNeverBreakIt) {
  std::mt19937 random(20261215);
  const std::string alphabet = "_aisz0123456789 .-;#\t\r\nex+";
  setNoError_MBR(1);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < length; ++i) text += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(random)];
    write_MBR(text.data());
    if (round % 7 == 0) flush_MBR();
    short buffer[4000];
    while (read_MBR(buffer, 4000) > 0) {
    }
    if (lastError_MBR() != 0) reset_MBR();
  }
  reset_MBR();
  EXPECT_EQ(Render({"_ 50", "a 100", "_ 50"}).size(), 200u * 16) << "still renders after the noise";
}

}  // namespace
