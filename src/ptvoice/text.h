// Text helpers of the Portuguese voice: Windows-1252 case, trimming, and the resource files'
// lines.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ptvoice {

char UpperChar(char c);  // Windows-1252 rules, accented letters included
char LowerChar(char c);
std::string UpperText(std::string_view text);
std::string LowerText(std::string_view text);

// The letters of a word the voice reads: A-Z, a-z and the accented letters of Portuguese words
// (À Á Â Ã Ç É Ê Ì Í Ñ Ó Ô Õ Ù Ú Ü and their small forms).
bool IsVoiceLetter(char c);

// Without spaces and control characters at both ends.
std::string TrimText(std::string_view text);

// A whole number: optional sign and decimal digits, nothing else (blanks around it are the
// caller's to trim). nullopt otherwise or when it does not fit an int.
std::optional<int> WholeNumber(std::string_view text);

// The lines of a resource file without their line ends (CR LF or LF); nullopt when the file
// cannot be read. The path may use "\" or "/" and is found without regard to case.
std::optional<std::vector<std::string>> ReadTextLines(std::string_view path);

}  // namespace ptvoice
