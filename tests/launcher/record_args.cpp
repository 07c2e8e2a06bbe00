// A stand-in for the programs the launcher starts (browsers, the desktop's opener): it writes
// the directory it runs in and exactly the arguments it was given, each ended by a NUL byte,
// to $KALIMO_RECORD_DIR/<its own name>.got, then stays $KALIMO_RECORD_STAY_MS milliseconds
// before it ends (a program the user is busy with). With $KALIMO_RECORD_ASK set it is a text
// program in the terminal: it writes that text, reads one line and keeps it in <name>.answer.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const char* dir = std::getenv("KALIMO_RECORD_DIR");
  if (!dir || !*dir) return 2;
  std::string name = argv[0];
  name = name.substr(name.rfind('/') + 1);
  char cwd[4096];
  std::string record = ::getcwd(cwd, sizeof cwd) ? cwd : "?";
  record += '\n';
  for (int i = 1; i < argc; ++i) {
    record += argv[i];
    record += '\0';
  }
  const std::string path = std::string(dir) + "/" + name + ".got";
  // Written aside and renamed, so a reader never sees half a record.
  if (FILE* out = std::fopen((path + ".tmp").c_str(), "wb")) {
    std::fwrite(record.data(), 1, record.size(), out);
    std::fclose(out);
    std::rename((path + ".tmp").c_str(), path.c_str());
  }
  if (const char* ask = std::getenv("KALIMO_RECORD_ASK")) {
    std::printf("%s\n", ask);
    std::fflush(stdout);
    char line[256] = {};
    if (!std::fgets(line, sizeof line, stdin)) line[0] = '\0';
    if (FILE* out = std::fopen((std::string(dir) + "/" + name + ".answer").c_str(), "wb")) {
      std::fputs(line, out);
      std::fclose(out);
    }
  }
  if (const char* stay = std::getenv("KALIMO_RECORD_STAY_MS")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(stay)));
  }
  return 0;
}
