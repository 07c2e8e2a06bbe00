// make_symbol_names OUT ANNOTATIONS.xml...: the spoken ("tts") names of CLDR's annotation
// files as one table, a line per character sequence: the sequence in UTF-8 without emoji
// presentation selectors (U+FE0F), a tab, and the name. A later file's name for the same
// sequence is kept only when none was given before.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

std::string WithoutPresentationSelectors(std::string text) {
  static const std::string kSelector = "\xEF\xB8\x8F";
  for (size_t at = text.find(kSelector); at != std::string::npos; at = text.find(kSelector, at)) {
    text.erase(at, kSelector.size());
  }
  return text;
}

std::string Attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
}

void Collect(xmlNode* node, std::map<std::string, std::string>& names) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>("annotation")) == 0 && Attribute(node, "type") == "tts") {
      const std::string key = WithoutPresentationSelectors(Attribute(node, "cp"));
      xmlChar* text = xmlNodeGetContent(node);
      std::string name = text ? reinterpret_cast<const char*>(text) : "";
      xmlFree(text);
      for (char& c : name) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
      }
      if (!key.empty() && !name.empty() && key.find('\t') == std::string::npos) names.emplace(key, name);
    }
    Collect(node->children, names);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_symbol_names OUT ANNOTATIONS.xml...\n");
    return 2;
  }
  std::map<std::string, std::string> names;
  for (int i = 2; i < argc; ++i) {
    xmlDoc* doc = xmlReadFile(argv[i], nullptr, XML_PARSE_NONET);
    if (!doc) {
      std::fprintf(stderr, "make_symbol_names: cannot read %s\n", argv[i]);
      return 1;
    }
    Collect(xmlDocGetRootElement(doc), names);
    xmlFreeDoc(doc);
  }
  std::ofstream out(argv[1], std::ios::binary);
  for (const auto& [key, name] : names) out << key << '\t' << name << '\n';
  if (!out) {
    std::fprintf(stderr, "make_symbol_names: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
