// guide_text SOURCE.md OUTPUT.txt: the guide's Markdown as plain text. Headings lose their "#"
// marks, bold its "**" and code its backticks; indented blocks (commands to type) and list
// items stay as they are written. The guide uses nothing else of Markdown.
#include <fstream>
#include <iostream>
#include <string>

namespace {

bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

std::string WithoutMarks(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '`') continue;
    if (line.compare(i, 2, "**") == 0) {
      ++i;
      continue;
    }
    out += line[i];
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: guide_text SOURCE.md OUTPUT.txt\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "guide_text: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  std::string line;
  bool previousBlank = true;
  bool inCode = false;  // an indented block: it starts after a blank line
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool blank = IsBlank(line);
    if (!blank && previousBlank) inCode = line.starts_with("    ");
    if (blank) {
      out << "\n";
    } else if (inCode) {
      out << line << "\n";
    } else if (line.starts_with("#")) {
      const size_t text = line.find_first_not_of('#');
      const size_t start = text == std::string::npos ? line.size() : line.find_first_not_of(' ', text);
      out << WithoutMarks(start == std::string::npos ? std::string() : line.substr(start)) << "\n";
    } else {
      out << WithoutMarks(line) << "\n";
    }
    previousBlank = blank;
  }
  out.flush();
  if (!out) {
    std::cerr << "guide_text: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
