// The 80 x 25 text console: screen buffer, cursor, colours, output, line input, title,
// clipboard, date and time, and the end of the program. Independent of the back end that
// shows it (window, terminal or headless).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace console {

constexpr int ScreenCols = 80;
constexpr int ScreenRows = 25;

struct WindowRect {  // 0-based screen cells, inclusive
  int Left = 0, Top = 0, Right = ScreenCols - 1, Bottom = ScreenRows - 1;
};

// Shared variables other modules read or change.
extern uint8_t TextAttr;       // background in the high nibble, foreground in the low one
extern WindowRect TextWindow;

// Process start, before any other console use: registers ConsoleExit with the exit sequence
// and sets the initial title (the program file's path). program names the program in the
// console's own messages ("Navelo precisa de um terminal...").
void ConsoleStart(std::string_view program = "Tavirel");
// Back to the state of process start: no window, empty buffer and key queue, built-in
// settings. For tests, which run many console lives in one process.
void ResetConsole();

void InitConsole();
// True once the console window exists (shown by the first output, key test, title or colour).
bool ConsoleExists();
void WriteText(const char* bytes, uint16_t count);
void WriteChar(uint8_t byte);
// The program's standard output: text goes through the 128-byte output buffer to WriteText,
// and KeyPressed runs after every hand-over.
void Write(std::string_view text);
void WriteLn(std::string_view text = {});
void Flush();
// The program's standard input: one line without its CR LF.
std::string ReadLn();
size_t ReadTextLine(char* buffer, size_t capacity);

void GotoXY(int column, int row);
int WhereX();
int WhereY();
void ClrScr();
void ClrEol();
void TextColor(int colour);
void TextBackground(int colour);
uint8_t ScreenCharAt(int column, int row);
uint8_t ScreenAttrAt(int column, int row);
void SetConsoleTitle(std::string_view title);
std::string ConsoleTitle();

void CopyToClipboard(const std::string& text);
// Returns false when the clipboard cannot be read (buffer untouched in the original);
// otherwise text holds at most capacity - 1 characters.
bool PasteFromClipboard(std::string& text, size_t capacity);

struct DateParts { uint16_t year, month, day, dayOfWeek; };
struct TimeParts { uint16_t hour, minute, second, hundredths; };
DateParts GetDateParts();
TimeParts GetTimeParts();

// True while the console window has the input focus (the terminal: always true).
bool ConsoleHasFocus();

// Starts a program where the user will meet it: a terminal console lends the terminal to the
// program until it ends; a window console starts it beside itself, detached. The program is
// started with an argument vector (platform::StartProcess); returns its process id, or 0 when
// it could not be started (platform::LastStartError tells why).
int StartProgramFromConsole(std::string_view program, const std::vector<std::string>& arguments,
                            std::string_view directory);
// True when the console is in front of the user again: the window has the input focus; a
// terminal lent to a program is in front once that program has ended, and is then taken back
// and repainted here.
bool ConsoleInFront();

[[noreturn]] void CloseConsoleAndHalt();
// Ctrl+Break or a quit message: ends the program with exit code 255.
[[noreturn]] void TerminateConsole();
// Runs in the exit sequence: the caption becomes "Programa terminado", the window stops
// reacting and the back end is closed (the terminal restored).
void ConsoleExit();

// Called by the wave player: the procedure that handles sound-block-done messages (957).
using WaveDoneProc = void (*)(int64_t param1, int64_t param2);
void SetWaveDoneHandler(WaveDoneProc handler);
// Called by an external speech engine's adapter: the procedure that runs when the engine's
// wake-up message (2980) is taken by a pump, so that the adapter can move the engine's work on
// while the program waits for anything (nullptr: the message only ends a wait).
using SynthWakeProc = void (*)();
void SetSynthWakeHandler(SynthWakeProc handler);

}  // namespace console
