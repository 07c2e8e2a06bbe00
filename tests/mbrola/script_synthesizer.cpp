// A synthesizer library for the binding's tests: it exports the 23 entry points and answers
// as the test scripts it. A line "NAME MS" gives MS x 16 samples whose values count up from 1
// across the run, so order and loss show; "ERROR" sets the error after its write; "BADREAD"
// makes the next read fail. Every call is logged (into a fixed buffer: logging must not
// allocate, the tests count allocations). Built once more without appendf0_Phone.
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Script {
  int initResult = 0;
  int pendingSamples = 0;
  unsigned short nextSample = 1;
  int error = 0;
  bool failNextRead = false;
  char log[1 << 16] = {};
  size_t logLength = 0;
};

Script script;

void Log(const char* what, const char* detail = nullptr) {
  const size_t room = sizeof(script.log) - script.logLength;
  const int n = detail ? std::snprintf(script.log + script.logLength, room, "%s:%s\n", what, detail)
                       : std::snprintf(script.log + script.logLength, room, "%s\n", what);
  if (n > 0 && static_cast<size_t>(n) < room) script.logLength += static_cast<size_t>(n);
}

}  // namespace

extern "C" {

// The test's side.
void script_Reset() { script = Script{}; }
void script_SetInitResult(int result) { script.initResult = result; }
const char* script_Log() { return script.log; }
void script_ClearLog() {
  script.logLength = 0;
  script.log[0] = '\0';
}

// The synthesizer's side.
int init_MBR(char* database) {
  Log("init", database);
  return script.initResult;
}
int init_rename_MBR(char*, char*, char*) { return -1; }

int write_MBR(char* text) {
  char line[256] = {};
  std::strncpy(line, text, sizeof(line) - 1);
  line[std::strcspn(line, "\r\n")] = '\0';
  Log("write", line);
  if (std::strcmp(line, "ERROR") == 0) {
    script.error = 1;
  } else if (std::strcmp(line, "BADREAD") == 0) {
    script.failNextRead = true;
  } else if (const char* space = std::strchr(line, ' ')) {
    script.pendingSamples += std::atoi(space + 1) * 16;
  }
  return 1;
}

int flush_MBR() {
  Log("flush");
  return 1;
}

int read_MBR(short* buffer, int wanted) {
  if (script.failNextRead) {
    Log("read", "fail");
    script.failNextRead = false;
    script.error = 2;
    return -1;
  }
  const int n = script.pendingSamples < wanted ? script.pendingSamples : wanted;
  for (int i = 0; i < n; ++i) buffer[i] = static_cast<short>(script.nextSample++);
  script.pendingSamples -= n;
  char count[16];
  std::snprintf(count, sizeof(count), "%d", n);
  Log("read", count);
  return n;
}

int readtype_MBR(void*, int, int) { return 0; }
void close_MBR() { Log("close"); }
void reset_MBR() {
  Log("reset");
  script.error = 0;
}
int lastError_MBR() {
  Log("lastError");
  return script.error;
}
int lastErrorStr_MBR(char* buffer, int size) {
  if (size > 0) buffer[0] = '\0';
  return 0;
}
void setNoError_MBR(int flag) { Log("setNoError", flag ? "1" : "0"); }
int getNoError_MBR() { return 0; }
void setFreq_MBR(int) {}
int getFreq_MBR() { return 16000; }
void setVolumeRatio_MBR(float) {}
float getVolumeRatio_MBR() { return 1.0f; }
int getVersion_MBR(char* buffer, int size) {
  if (size > 0) buffer[0] = '\0';
  return 0;
}
int getDatabaseInfo_MBR(char* buffer, int size, int) {
  if (size > 0) buffer[0] = '\0';
  return 0;
}
void setParser_MBR(void*) {}
void* init_Phone(char*, float) { return nullptr; }
void reset_Phone(void*) {}
void close_Phone(void*) {}
#ifndef SCRIPT_LACKS_APPENDF0
void appendf0_Phone(void*, float, float) {}
#endif

}  // extern "C"
