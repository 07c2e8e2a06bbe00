// Tavirel: a voice-guided web-search client.
#include "app/startup.h"
#include "console/console.h"
#include "platform/paths.h"
#include "speech/config.h"
#include "speech/ini.h"

int main() {
  // Process start, before the dialogue, in this order: the start directory for the settings
  // file; the console (exit sequence, initial title; its window appears at the first output);
  // the synthesizer's initial parameters.
  speech::StartDir = platform::CurrentDirectory();
  console::ConsoleStart();
  speech::SetInitialVoiceParams();
  app::RunProgram();
}
