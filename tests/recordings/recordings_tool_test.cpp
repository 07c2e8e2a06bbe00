// The builder program on a small source of its own: same bytes on every run, and a faulty
// source stops the build with the line named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "recordings/wave_reading.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty directory of its own, so that sources, logs and outputs of different
// tests do not mix.
class RecordingsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kalimo_recordings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The same name comes back when a test is run again with the same seed, so leftovers of an
    // interrupted run must go first.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const std::string& content) {
    fs::path path = dir_ / name;
    // The temporary stream closes at the end of this statement, so the bytes are written before
    // the builder opens the file.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Runs the builder; returns its exit status, its error output in *errors.
  int Run(const fs::path& source, const fs::path& out, std::string* errors = nullptr) {
    fs::path log = dir_ / "stderr.txt";
    // The quotes keep spaces and shell characters in the paths literal; a path may not hold a
    // single quote itself.
    std::string command = std::string("'") + MAKE_RECORDINGS + "' '" + source.string() + "' '" +
                          out.string() + "' >/dev/null 2>'" + log.string() + "'";
    int status = std::system(command.c_str());
    if (errors) *errors = Read(log);
    return status;
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
};

TEST_F(RecordingsTool, SameSourceGivesTheSameBytes) {
  fs::path source = Write("src.txt",
                          "_65     ^a\n"
                          "QBTEST  N\xC3\xA3o consegui achar o que voc\xC3\xAA procurava.\n"
                          "dtmf_#  @tone 941 1477 0.15\n");
  ASSERT_EQ(Run(source, dir_ / "one"), 0);
  ASSERT_EQ(Run(source, dir_ / "two"), 0);
  for (const char* name : {"_65.wav", "QBTEST.wav", "dtmf_#.wav"}) {
    std::string first = Read(dir_ / "one" / name);
    // Two missing files would both read as empty and compare equal, so emptiness is ruled out
    // first.
    EXPECT_FALSE(first.empty()) << name;
    EXPECT_EQ(first, Read(dir_ / "two" / name)) << name;
    recordings_test::WaveFile wave = recordings_test::ReadWave((dir_ / "one" / name).string());
    EXPECT_EQ(wave.header_problem, "") << name;
  }
  // Nothing half-written is left beside the recordings.
  for (const auto& entry : fs::directory_iterator(dir_ / "one"))
    EXPECT_EQ(entry.path().extension(), ".wav") << entry.path();
}

// The voice's pitch in the middle of a recording: the lag of the strongest autocorrelation
// between 80 and 250 Hz.
double PitchHz(const std::vector<uint8_t>& samples) {
  // The middle half leaves out the start and end of the word; it must be longer than the largest
  // lag, 137 samples.
  const size_t from = samples.size() / 4, to = samples.size() * 3 / 4;
  double best = -1;
  int best_lag = 1;
  // Whole-number division gives lags 44 to 137, about 250.6 down to 80.5 Hz.
  for (int lag = 11025 / 250; lag <= 11025 / 80; ++lag) {
    double sum = 0;
    for (size_t i = from; i + lag < to; ++i)
      sum += (int(samples[i]) - 128) * double(int(samples[i + lag]) - 128);
    // A longer lag has fewer products to add, so the mean is compared, not the sum.
    sum /= double(to - from - lag);
    if (sum > best) {
      best = sum;
      best_lag = lag;
    }
  }
  return 11025.0 / best_lag;
}

TEST_F(RecordingsTool, CapitalsAreSaidHigherThanSmallLetters) {
  fs::path source = Write("src.txt", "_66  ^b\xC3\xAA\n_98  b\xC3\xAA\n");
  ASSERT_EQ(Run(source, dir_ / "out"), 0);
  double capital = PitchHz(recordings_test::ReadWave((dir_ / "out" / "_66.wav").string()).samples);
  double small = PitchHz(recordings_test::ReadWave((dir_ / "out" / "_98.wav").string()).samples);
  // Pitch comes in steps of whole lags: with the small letter at lag 100 (110.25 Hz), the capital
  // needs lag 90 (122.5 Hz) or shorter.
  EXPECT_GT(capital, small * 1.1) << capital << " Hz against " << small << " Hz";
}

TEST_F(RecordingsTool, FaultySourceFailsNamingTheLine) {
  fs::path source = Write("bad.txt", "_1  um\n_2  dois\n../x  tres\n");
  std::string errors;
  EXPECT_NE(Run(source, dir_ / "out", &errors), 0);
  EXPECT_NE(errors.find("line 3"), std::string::npos) << errors;
  // From the output directory, ../x.wav would land here, one level up.
  EXPECT_FALSE(fs::exists(dir_ / "x.wav"));
}

}  // namespace
