// Builds the program's recordings from a text source (see recording_source.h):
//   make_recordings SOURCE OUTDIR        writes OUTDIR/<name>.wav for every line, spoken by
//                                        libespeak-ng (8-bit mono 11025 Hz, levelled)
//   make_recordings --portuguese LIBRARY VOICEDIR SOURCE OUTDIR
//                                        the same, spoken by the Portuguese voice with the
//                                        renderer LIBRARY and the data in VOICEDIR (16-bit mono
//                                        16000 Hz, as the voice plays them, silence trimmed)
//   --messages before SOURCE             SOURCE is the message catalogue (message_catalogue.h):
//                                        each message's recording says its spoken text
//   make_recordings --phonemes SOURCE    prints how libespeak-ng reads each text
// Output depends only on the source and the voice, so every build makes the same bytes.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "espeak_voice.h"
#include "message_catalogue.h"
#include "portuguese_voice.h"
#include "recording_source.h"
#include "wave_processing.h"

namespace fs = std::filesystem;
using recordings::RecordingSource;

namespace {

bool ReadFile(const fs::path& path, std::string& content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  content = buffer.str();
  return true;
}

// Written beside the target and renamed, so an interrupted build leaves no half file.
bool WriteFileAtomically(const fs::path& path, const std::vector<uint8_t>& bytes) {
  fs::path temporary = path;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  return !error;
}

struct Rendered {
  std::vector<uint8_t> image;  // the whole wave file
  size_t samples = 0;
  int rate = 0;
  bool peak_limited = false;
};

// libespeak-ng's voice for the own route: 8-bit, 11025 Hz, every recording equally loud.
Rendered RenderEspeak(const RecordingSource& entry) {
  using namespace recordings;
  std::vector<float> sound;
  bool speech = entry.kind == RecordingSource::Kind::Speech;
  if (speech) {
    sound = HalveRate(FromPcm16(SynthesizeSpeech(entry.text, entry.raised_pitch)));
  } else {
    sound = DualTone(entry.low_hz, entry.high_hz, entry.seconds, kRecordingRate);
  }
  Rendered result;
  result.rate = kRecordingRate;
  result.peak_limited = NormaliseLevel(sound, kRecordingRate);
  if (speech) sound = TrimSilence(sound, kRecordingRate);
  if (sound.empty()) return result;
  const std::vector<uint8_t> samples = ToUnsigned8(sound);
  result.samples = samples.size();
  result.image = WaveFileImage(samples, kRecordingRate);
  return result;
}

// The Portuguese voice: its own samples, already at the one speech level (the voice's gain), so
// that a recorded message is the very sound the voice makes of its text live; only the silence
// around the words is cut (the voice's pauses are exact zeros).
Rendered RenderPortuguese(const RecordingSource& entry) {
  using namespace recordings;
  constexpr float kSilence = 1.0f / 4096;
  std::vector<float> sound;
  if (entry.kind == RecordingSource::Kind::Speech) {
    sound = TrimSilence(FromPcm16(SpeakPortuguese(entry.text, entry.raised_pitch)), kPortugueseVoiceRate, kSilence);
  } else {
    sound = DualTone(entry.low_hz, entry.high_hz, entry.seconds, kPortugueseVoiceRate);
    for (float& s : sound) s *= 0.25f;
  }
  Rendered result;
  result.rate = kPortugueseVoiceRate;
  if (sound.empty()) return result;
  const std::vector<int16_t> samples = ToPcm16(sound);
  result.samples = samples.size();
  result.image = WaveFileImage(samples, kPortugueseVoiceRate);
  return result;
}

int Usage() {
  std::fprintf(stderr,
               "usage: make_recordings [--messages] SOURCE OUTDIR\n"
               "       make_recordings --portuguese LIBRARY VOICEDIR [--messages] SOURCE OUTDIR\n"
               "       make_recordings --phonemes [--messages] SOURCE\n");
  return 2;
}

// The recordings of the message catalogue: each message's key and spoken text.
recordings::ParsedSources MessageRecordings(std::string_view content) {
  const messages::ParsedCatalogue catalogue = messages::ParseMessageCatalogue(content);
  recordings::ParsedSources sources;
  sources.errors = catalogue.errors;
  for (const messages::CatalogueEntry& entry : catalogue.entries) {
    RecordingSource source;
    source.name = entry.key;
    source.text = entry.spoken;
    source.line = entry.line;
    sources.entries.push_back(std::move(source));
  }
  return sources;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto take_flag = [&args](const char* flag) {
    const bool given = !args.empty() && args.front() == flag;
    if (given) args.erase(args.begin());
    return given;
  };
  const bool phonemes = take_flag("--phonemes");
  const bool portuguese = !phonemes && take_flag("--portuguese");
  std::string library, voice_dir;
  if (portuguese && args.size() >= 2) {
    library = args[0];
    voice_dir = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  const bool message_catalogue = take_flag("--messages");
  if (args.size() != (phonemes ? 1u : 2u) || (portuguese && voice_dir.empty())) return Usage();
  const fs::path source_path = args[0];

  std::string content;
  if (!ReadFile(source_path, content)) {
    std::fprintf(stderr, "%s: cannot read\n", source_path.c_str());
    return 1;
  }
  recordings::ParsedSources sources =
      message_catalogue ? MessageRecordings(content) : recordings::ParseRecordingSources(content);
  for (const std::string& error : sources.errors)
    std::fprintf(stderr, "%s: %s\n", source_path.c_str(), error.c_str());
  if (!sources.errors.empty()) return 1;

  std::string error;
  if (portuguese) {
    if (!recordings::OpenPortugueseVoice(library, voice_dir, error)) {
      std::fprintf(stderr, "make_recordings: %s\n", error.c_str());
      return 1;
    }
  } else {
    if (!recordings::OpenVoice(error)) {
      std::fprintf(stderr, "make_recordings: %s\n", error.c_str());
      return 1;
    }
    if (recordings::VoiceSampleRate() != 2 * recordings::kRecordingRate) {
      std::fprintf(stderr, "make_recordings: the voice speaks at %d Hz, expected %d\n",
                   recordings::VoiceSampleRate(), 2 * recordings::kRecordingRate);
      return 1;
    }
  }

  if (phonemes) {
    for (const RecordingSource& entry : sources.entries) {
      if (entry.kind != RecordingSource::Kind::Speech) continue;
      std::printf("%-10s %-40s %s\n", entry.name.c_str(), entry.text.c_str(),
                  recordings::PhonemesOf(entry.text).c_str());
    }
    return 0;
  }

  const fs::path out_dir = args[1];
  std::error_code dir_error;
  fs::create_directories(out_dir, dir_error);
  if (dir_error) {
    std::fprintf(stderr, "%s: %s\n", out_dir.c_str(), dir_error.message().c_str());
    return 1;
  }

  const auto started = std::chrono::steady_clock::now();
  double seconds_of_sound = 0;
  int limited = 0;
  for (const RecordingSource& entry : sources.entries) {
    Rendered rendered = portuguese ? RenderPortuguese(entry) : RenderEspeak(entry);
    if (rendered.samples == 0) {
      std::fprintf(stderr, "%s:%d: %s came out silent\n", source_path.c_str(), entry.line,
                   entry.name.c_str());
      return 1;
    }
    fs::path target = out_dir / (entry.name + ".wav");
    if (!WriteFileAtomically(target, rendered.image)) {
      std::fprintf(stderr, "%s: cannot write\n", target.c_str());
      return 1;
    }
    seconds_of_sound += double(rendered.samples) / rendered.rate;
    limited += rendered.peak_limited ? 1 : 0;
  }
  if (portuguese) recordings::ClosePortugueseVoice();
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("make_recordings: %zu recordings (%.1f s of sound, %d with limited peaks) "
              "in %s, %.2f s\n",
              sources.entries.size(), seconds_of_sound, limited, out_dir.c_str(), elapsed);
  return 0;
}
