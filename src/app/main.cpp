// Tavirel: a voice-guided web-search client.
#include "app/startup.h"
#include "console/braille.h"
#include "console/console.h"
#include "platform/paths.h"
#include "speech/config.h"
#include "settings/ini.h"

int main() {
  // Process start, before the dialogue, in this order: the start directory for the settings
  // file; the console (exit sequence, initial title; its window appears at the first output)
  // and the braille display that follows it; the synthesizer's initial parameters.
  settings::StartDir = platform::CurrentDirectory();
  console::ConsoleStart();
  console::StartBraille();
  speech::SetInitialVoiceParams();
  app::RunProgram();
}
