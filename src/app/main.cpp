// Tavirel: a voice-guided web-search client.
#include "app/startup.h"
#include "console/console.h"
#include "platform/paths.h"
#include "speech/config.h"
#include "settings/ini.h"

int main() {
  // Process start, before the dialogue, in this order: the start directory for the settings
  // file; the console (exit sequence, initial title; its window appears at the first output);
  // the synthesizer's initial parameters.
  settings::StartDir = platform::CurrentDirectory();
  console::ConsoleStart();
  speech::SetInitialVoiceParams();
  app::RunProgram();
}
