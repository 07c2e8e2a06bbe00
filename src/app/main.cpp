// Tavirel: a voice-guided web-search client.
#include "app/command_line.h"
#include "app/startup.h"
#include "console/braille.h"
#include "console/console.h"
#include "platform/paths.h"
#include "speech/config.h"
#include "settings/ini.h"

int main(int argc, char** argv) {
  // The command line first: --help, --version and a wrong argument are answered before the
  // console exists, so they never open a window, take over the terminal or make a sound.
  const app::CommandLine commandLine = app::ReadCommandLine(argc, argv);
  if (commandLine.request != app::CommandLineRequest::kRunDialogue) return app::AnswerCommandLine(commandLine);

  // Process start, before the dialogue, in this order: the start directory for the settings
  // file; the console (exit sequence, initial title; its window appears at the first output)
  // and the braille display that follows it; the synthesizer's initial parameters.
  settings::StartDir = platform::CurrentDirectory();
  console::ConsoleStart();
  console::StartBraille();
  speech::SetInitialVoiceParams();
  app::RunProgram();
}
