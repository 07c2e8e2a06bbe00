#include "app/messages.h"

#include <string>

#include "console/console.h"
#include "speech/speak.h"

namespace app {
namespace {

struct CatalogueEntry {
  std::string_view key;
  std::string_view text;
};

constexpr CatalogueEntry kCatalogue[] = {
    {"QBINIC", "Acesso r\xE1pido ao Google - v."},
    {"QBLIMIT", "Limitado a 100 pesquisas por dia."},
    {"QBRECUSA", "A google recusou seu pedido."},
    {"QBTCHAU", "At\xE9 a pr\xF3xima, pessoal!"},
    {"QBNLIG", "Seu computador n\xE3o est\xE1 ligado \xE0 Internet."},
    {"QBABRNAV", "Abrindo navegador. Acione ALT F4 quando terminar."},
    {"QBERRNAV", "Erro ao chamar o navegador."},
    {"QBSELSIT", "Selecione o site desejado e tecle Enter"},
    {"QBTXTINI", "Texto inicial da p\xE1gina:"},
    {"QBAPENTW", "Aperte ENTER para chamar o Navelo"},
    {"QBCTLENT", "       Control-ENTER para navegador,"},
    {"QBESCIGN", "       ESC para ignorar."},
    {"QBOQUE", "Google - o que voc\xEA deseja buscar? "},
    {"QBBUSBRA", "Busco s\xF3 no Brasil? "},
    {"QBDESIST", "Desistiu"},
    {"QBNIVEL", "N\xEDvel da pesquisa, de 1 a 4? "},
    {"QBNAOACH", "N\xE3o consegui achar o que voc\xEA procurava."},
    {"QBMAISB", "Mais buscas (s/n)? "},
    // The messages that name the service, for each newer service, and what they lack.
    {"QBINICDG", "Acesso r\xE1pido ao DuckDuckGo - v."},
    {"QBOQUEDG", "DuckDuckGo - o que voc\xEA deseja buscar? "},
    {"QBRECUDG", "O DuckDuckGo recusou seu pedido."},
    {"QBINICSX", "Acesso r\xE1pido ao SearXNG - v."},
    {"QBOQUESX", "SearXNG - o que voc\xEA deseja buscar? "},
    {"QBRECUSX", "O SearXNG recusou seu pedido."},
    {"QBINICBR", "Acesso r\xE1pido ao Brave - v."},
    {"QBOQUEBR", "Brave - o que voc\xEA deseja buscar? "},
    {"QBRECUBR", "O Brave recusou seu pedido."},
    {"QBINICWP", "Acesso r\xE1pido \xE0 Wikip\xE9" "dia - v."},
    {"QBOQUEWP", "Wikip\xE9" "dia - o que voc\xEA deseja buscar? "},
    {"QBRECUWP", "A Wikip\xE9" "dia recusou seu pedido."},
    {"QBSEMURL", "Este resultado n\xE3o tem um endere\xE7o da internet para abrir."},
    {"QBSEMEND", "Falta o endere\xE7o do SearXNG: escreva ENDERECO na se\xE7\xE3o TAVIREL do KALIMO.INI."},
    {"QBSEMCHV", "Falta a chave do Brave: escreva CHAVE na se\xE7\xE3o TAVIREL do KALIMO.INI."},
};

}  // namespace

std::string GetMessageText(std::string_view key) {
  for (const CatalogueEntry& entry : kCatalogue) {
    if (entry.key == key) return std::string(entry.text);
  }
  return "--> Mensagem inv\xE1lida: " + std::string(key);
}

void SayMessage(std::string_view key, int lineEnds) {
  const std::string text = GetMessageText(key);
  if (lineEnds >= 0) console::Write(text);
  for (int i = 0; i < lineEnds; ++i) console::WriteLn();
  const std::string effect = "EF_" + std::string(key);
  if (speech::RecordedExists(effect)) speech::PlayRecorded(effect);
  if (speech::RecordedExists(key)) {
    speech::PlayRecorded(key);
  } else {
    speech::Speak(text);
  }
}

void SaySentence(std::string_view text, std::string_view spoken, int lineEnds) {
  if (lineEnds >= 0) console::Write(text);
  for (int i = 0; i < lineEnds; ++i) console::WriteLn();
  speech::Speak(spoken);
}

}  // namespace app
