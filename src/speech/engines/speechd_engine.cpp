#include "speech/engines/speechd_engine.h"

#include <speech-dispatcher/libspeechd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "console/text.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/text_encoding.h"
#include "settings/ini.h"

namespace speech::engines {
namespace {

constexpr auto kEndWait = std::chrono::milliseconds(20);
// While a text is out, the connection is tried this often, so that a server that died does
// not leave the program waiting for an end that never comes.
constexpr auto kProbeInterval = std::chrono::milliseconds(250);
constexpr int kRateStep = 10;  // one step of ours is ten of speech-dispatcher's
constexpr int kLowestRate = -10;
constexpr int kHighestRate = 10;
constexpr int kLowestServerRate = -100;
constexpr int kHighestServerRate = 100;
constexpr const char* kBrazilianPortuguese = "pt-BR";

struct Connection {
  SPDConnection* spd = nullptr;
  std::atomic<size_t> clientId{0};  // read by the notification thread
  // The notification thread's news: the highest message id that ended or was cancelled.
  std::mutex lock;
  std::condition_variable ended;
  int endedThrough = 0;
  // The main thread's own.
  int lastSent = 0;
  int stoppedThrough = 0;
  bool gone = false;  // the server went away
  std::chrono::steady_clock::time_point lastProbe;
  SpeechdChoice choice;
};
// Never destroyed: libspeechd's threads may still report at the end of the process.
constexpr int kAdapters = 2;
Connection* const connections = new Connection[kAdapters];

Connection& Of(SpeechdAdapter adapter) { return connections[adapter == SpeechdAdapter::kType5 ? 0 : 1]; }

void WakeMainThread() { platform::PostMessage(platform::Message{platform::kMsgSynthWake, 0, 0}); }

// libspeechd's thread.
void OnNotification(size_t messageId, size_t clientId, SPDNotificationType type) {
  for (int i = 0; i < kAdapters; ++i) {
    Connection& connection = connections[i];
    if (connection.clientId.load() != clientId || clientId == 0) continue;
    if (type == SPD_EVENT_END || type == SPD_EVENT_CANCEL) {
      std::lock_guard guard(connection.lock);
      connection.endedThrough = std::max(connection.endedThrough, static_cast<int>(messageId));
      connection.ended.notify_all();
    }
  }
  WakeMainThread();
}

bool IsPortuguese(const char* language) {
  return language && (language[0] == 'p' || language[0] == 'P') && (language[1] == 't' || language[1] == 'T') &&
         (language[2] == '\0' || language[2] == '-' || language[2] == '_');
}

bool IsBrazilian(const SPDVoice* voice) {
  const char* region = voice->language + 3;
  return voice->language[2] != '\0' && (region[0] == 'b' || region[0] == 'B') && (region[1] == 'r' || region[1] == 'R');
}

struct VoiceName {
  std::string name, language;
};

// Listing every voice takes seconds with a module as rich as espeak-ng's, so each server and
// module is asked once in the life of the program.
std::map<std::string, std::vector<VoiceName>> voiceLists;

// The server's voices for Portuguese in its own order, Brazilian Portuguese first.
const std::vector<VoiceName>& PortugueseVoices(SPDConnection* spd, const std::string& module) {
  const char* address = std::getenv("SPEECHD_ADDRESS");
  const std::string key = std::string(address ? address : "") + '\n' + module;
  const auto known = voiceLists.find(key);
  if (known != voiceLists.end()) return known->second;
  std::vector<const SPDVoice*> found;
  SPDVoice** voices = spd_list_synthesis_voices(spd);
  for (int i = 0; voices && voices[i]; ++i) {
    if (voices[i]->name && IsPortuguese(voices[i]->language)) found.push_back(voices[i]);
  }
  std::stable_partition(found.begin(), found.end(), IsBrazilian);
  std::vector<VoiceName> names;
  for (const SPDVoice* voice : found) names.push_back({voice->name, voice->language});
  if (voices) free_spd_voices(voices);
  return voiceLists[key] = std::move(names);
}

bool ModuleOffered(SPDConnection* spd, const std::string& module) {
  char** modules = spd_list_modules(spd);
  bool offered = false;
  for (int i = 0; modules && modules[i]; ++i) {
    if (module == modules[i]) offered = true;
    std::free(modules[i]);
  }
  std::free(modules);
  return offered;
}

SPDConnection* Connect(const char* connectionName) {
  char* error = nullptr;
  SPDConnectionAddress* address = spd_get_default_address(&error);
  std::free(error);
  error = nullptr;
  if (!address) return nullptr;
  // A server the settings of the session name (SPEECHD_ADDRESS) is used as it is; otherwise the
  // user's own server is started when it is not running, as every client of it does.
  const bool autospawn = std::getenv("SPEECHD_ADDRESS") == nullptr;
  // Nothing listens where no socket is (and libspeechd would leak on that failed open).
  std::error_code unused;
  if (!autospawn && address->method == SPD_METHOD_UNIX_SOCKET && address->unix_socket_name &&
      !std::filesystem::exists(address->unix_socket_name, unused)) {
    SPDConnectionAddress__free(address);
    return nullptr;
  }
  SPDConnection* spd = spd_open2("tavirel", connectionName, nullptr, SPD_MODE_THREADED, address, autospawn, &error);
  SPDConnectionAddress__free(address);
  std::free(error);
  return spd;
}

void Disconnect(Connection& connection) {
  if (!connection.spd) return;
  spd_close(connection.spd);  // ends libspeechd's thread: no notification comes after it
  connection.spd = nullptr;
  connection.clientId = 0;
}

bool Outstanding(Connection& connection) {
  std::unique_lock guard(connection.lock);
  const auto done = [&] { return std::max(connection.endedThrough, connection.stoppedThrough) >= connection.lastSent; };
  return !connection.ended.wait_for(guard, kEndWait, done);
}

}  // namespace

namespace {

class SpeechdEngine final : public SpeechEngine {
 public:
  explicit SpeechdEngine(SpeechdAdapter adapter) : adapter_(adapter) {}
  ~SpeechdEngine() override { SpeechdClose(adapter_); }
  void Speak(std::string_view text) override { SpeechdSpeak(adapter_, text); }
  void SpeakUtf8(std::string_view utf8) override { SpeechdSpeakUtf8(adapter_, utf8); }
  void SpeakCharacter(unsigned char c) override { SpeechdSpeakCharacter(adapter_, c); }
  bool Busy(int) override { return SpeechdBusy(adapter_); }
  void Stop() override { SpeechdStop(adapter_); }
  void SetSpeed(int speed) override {
    Connection& connection = Of(adapter_);
    if (!connection.spd || connection.gone) return;
    // speech-dispatcher's rates double the speed every 100.
    const int rate = std::clamp(openedRate_ + static_cast<int>(std::lround(100 * std::log2(SpeedTempo(speed)))),
                                kLowestServerRate, kHighestServerRate);
    if (spd_set_voice_rate(connection.spd, rate) == 0) connection.choice.rate = rate;
  }

 private:
  SpeechdAdapter adapter_;
  int openedRate_ = Of(adapter_).choice.rate;
};

}  // namespace

bool SpeechdOpen(SpeechdAdapter adapter, int voice, int rate, const std::string& outputFile) {
  Connection& connection = Of(adapter);
  SpeechdClose(adapter);
  if (!outputFile.empty()) return false;  // the server cannot write files
  const bool second = adapter == SpeechdAdapter::kType54;
  connection.spd = Connect(second ? "type54" : "type5");
  if (!connection.spd) return false;
  {
    std::lock_guard guard(connection.lock);
    connection.endedThrough = 0;
  }
  connection.lastSent = connection.stoppedThrough = 0;
  connection.gone = false;
  connection.clientId = static_cast<size_t>(spd_get_client_id(connection.spd));
  connection.spd->callback_begin = OnNotification;
  connection.spd->callback_end = OnNotification;
  connection.spd->callback_cancel = OnNotification;
  const bool notified = spd_set_notification_on(connection.spd, SPD_BEGIN) == 0 &&
                        spd_set_notification_on(connection.spd, SPD_END) == 0 &&
                        spd_set_notification_on(connection.spd, SPD_CANCEL) == 0;
  std::string module;
  if (second) module = settings::ReadIniValue("SERVFALA", "MODULO54");
  const bool moduleSet =
      module.empty() || (ModuleOffered(connection.spd, module) && spd_set_output_module(connection.spd, module.c_str()) == 0);
  if (!notified || !moduleSet) {
    Disconnect(connection);
    return false;
  }
  // Voice 1 is the server's own voice for Brazilian Portuguese; only a further voice needs the
  // list of voices.
  std::string voiceName;
  if (voice > 1) {
    const std::vector<VoiceName>& voices = PortugueseVoices(connection.spd, module);
    if (voice <= static_cast<int>(voices.size())) {
      const VoiceName& chosen = voices[static_cast<size_t>(voice - 1)];
      voiceName = chosen.name;
      spd_set_language(connection.spd, chosen.language.c_str());
      if (spd_set_synthesis_voice(connection.spd, voiceName.c_str()) != 0) {
        Disconnect(connection);
        return false;
      }
    }
  }
  if (voiceName.empty()) {
    if (voice != 1) rate = 0;  // out of range: the default rate goes with the default voice
    if (spd_set_language(connection.spd, kBrazilianPortuguese) != 0) {
      Disconnect(connection);
      return false;
    }
  }
  const int serverRate = std::clamp(rate, kLowestRate, kHighestRate) * kRateStep;
  spd_set_voice_rate(connection.spd, serverRate);  // a failure leaves the voice's own rate
  connection.choice = SpeechdChoice{module, voiceName, serverRate};
  connection.lastProbe = std::chrono::steady_clock::now();
  return true;
}

void SpeechdClose(SpeechdAdapter adapter) { Disconnect(Of(adapter)); }

std::unique_ptr<SpeechEngine> OpenSpeechdEngine(SpeechdAdapter adapter, int voice, int rate,
                                                const std::string& outputFile) {
  if (!SpeechdOpen(adapter, voice, rate, outputFile)) return nullptr;
  return std::make_unique<SpeechdEngine>(adapter);
}

void SpeechdSpeak(SpeechdAdapter adapter, std::string_view text) { SpeechdSpeakUtf8(adapter, platform::Cp1252ToUtf8(text)); }

void SpeechdSpeakUtf8(SpeechdAdapter adapter, std::string_view text) {
  Connection& connection = Of(adapter);
  if (!connection.spd || connection.gone) return;
  if (console::TrimBlanksAndControls(text).empty() || !platform::IsUtf8(text)) return;
  const std::string utf8(text);
  const int id = spd_say(connection.spd, SPD_TEXT, utf8.c_str());
  if (id < 0) {
    if (platform::Backend()) platform::Backend()->Bell();
    return;
  }
  std::lock_guard guard(connection.lock);
  connection.lastSent = std::max(connection.lastSent, id);
}

void SpeechdSpeakCharacter(SpeechdAdapter adapter, unsigned char c) {
  Connection& connection = Of(adapter);
  if (!connection.spd || connection.gone) return;
  if (c == ' ') {
    SpeechdSpeak(adapter, "espa\xE7o");
    return;
  }
  const std::string utf8 = platform::Cp1252ToUtf8(std::string(1, static_cast<char>(c)));
  if (spd_char(connection.spd, SPD_TEXT, utf8.c_str()) < 0 && platform::Backend()) platform::Backend()->Bell();
}

bool SpeechdBusy(SpeechdAdapter adapter) {
  Connection& connection = Of(adapter);
  if (!connection.spd || connection.gone || !Outstanding(connection)) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now - connection.lastProbe >= kProbeInterval) {
    connection.lastProbe = now;
    // Any request will do; setting the rate in use again changes nothing.
    if (spd_set_voice_rate(connection.spd, connection.choice.rate) != 0) {
      connection.gone = true;
      return false;
    }
  }
  WakeMainThread();
  return true;
}

void SpeechdStop(SpeechdAdapter adapter) {
  Connection& connection = Of(adapter);
  if (!connection.spd || connection.gone) return;
  spd_cancel(connection.spd);  // a failure is ignored
  std::lock_guard guard(connection.lock);
  connection.stoppedThrough = connection.lastSent;
}

SpeechdChoice SpeechdChosen(SpeechdAdapter adapter) { return Of(adapter).choice; }

}  // namespace speech::engines
