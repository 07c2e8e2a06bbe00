// Result pages of the newer services as they arrive, for the benchmarks: a DuckDuckGo HTML
// page of 30 results laid out as the service lays its pages out (indented markup, a favicon
// link, the shown address and a date beside every result, a sponsored block, the search form
// above and the paging forms and footer below; about 70 KB), and a SearXNG page of 20.
#pragma once
#include <string>

namespace bench_pages {

// Builds fixed answers from search services as strings in memory, so a benchmark can time the
// reading of them without a network. The DuckDuckGo page is put together from the inside out: an
// address is wrapped in a redirect link, the link goes into a result block, and thirty blocks go
// between a fixed head and the paging forms. The SearXNG and Wikipedia answers are JSON, written
// entry by entry in a loop and then closed in an envelope. Nothing is shared or kept between
// calls, so the same call gives the same bytes in every run.
inline std::string Redirect(const std::string& address) {
  std::string encoded;
  for (const char c : address) {
    if (c == ':') encoded += "%3A";
    else if (c == '/') encoded += "%2F";
    else if (c == '?') encoded += "%3F";
    else if (c == '=') encoded += "%3D";
    else if (c == '-') encoded += "%2D";
    else encoded += c;
  }
  // The link has no scheme, and its separator is written "&amp;" because the text goes straight
  // into an href attribute. A reader has to decode the entity, take uddg up to the "&" and then
  // undo the percent escapes to get the address back.
  return "//duckduckgo.com/l/?uddg=" + encoded + "&amp;rut=4f2b9c1e8d7a6b5c4d3e2f1a0b9c8d7e6f5a4b3c2d1e0f9a8b7c6d5e4f3a2b1c";
}

inline std::string DuckDuckGoResult(int n) {
  const std::string number = std::to_string(n);
  const std::string site = "www.receitas" + number + ".com.br";
  const std::string page = "https://" + site + "/receitas/cafe-coado-perfeito";
  // Already escaped for HTML by Redirect, so it is pasted as it is into the four links of the
  // block: title, favicon, shown address and snippet. Escaping it again would turn "&amp;" into
  // "&amp;amp;".
  const std::string link = Redirect(page);
  // The day is "1" followed by n % 10, so it stays two digits from 10 to 19: n = 7 gives
  // 2025-03-17 and n = 30 gives 2025-03-10. The literal is split between "mo\xC3\xAD" and "dos"
  // because a hex escape takes every hex digit that follows, and the "d" would otherwise be read
  // as part of \xAD. Accents are spelled as UTF-8 bytes, matching the charset the page declares.
  return
      "\n            <div class=\"result results_links results_links_deep web-result \">\n\n\n"
      "          <div class=\"links_main links_deep result__body\"> <!-- This is the visible part -->\n\n"
      "          <h2 class=\"result__title\">\n          \n"
      "            <a rel=\"nofollow\" class=\"result__a\" href=\"" + link + "\">Receitas de <b>caf\xC3\xA9</b> "
      "&amp; doces: o passo a passo do <b>caf\xC3\xA9</b> coado perfeito - Receitas do Brasil " + number + "</a>\n"
      "          \n          </h2>\n\n      \n\n"
      "            <div class=\"result__extras\">\n"
      "              <div class=\"result__extras__url\">\n"
      "                <span class=\"result__icon\">\n                  \n"
      "                    <a rel=\"nofollow\" href=\"" + link + "\">\n"
      "                      <img class=\"result__icon__img\" width=\"16\" height=\"16\" alt=\"\"\n"
      "                        src=\"//external-content.duckduckgo.com/ip3/" + site + ".ico\" name=\"i15\" />\n"
      "                    </a>\n                  \n                </span>\n\n"
      "                <a class=\"result__url\" href=\"" + link + "\">\n"
      "                  " + site + "/receitas/cafe-coado-perfeito\n"
      "                </a>\n\n                \n"
      "                <span>&nbsp; &nbsp; 2025-03-1" + std::to_string(n % 10) + "T00:00:00.0000000</span>\n"
      "                \n\n              </div>\n            </div>\n\n          \n"
      "                  <a class=\"result__snippet\" href=\"" + link + "\">Aprenda a preparar o <b>caf\xC3\xA9</b> "
      "perfeito em casa: a moagem certa para o coador, \xC3\xA1gua na temperatura certa "
      "&amp; o tempo de extra\xC3\xA7\xC3\xA3o. S\xC3\xA3o dicas simples para o dia a dia, com gr\xC3\xA3os "
      "mo\xC3\xAD" "dos na hora e \xC3\xA1gua filtrada &hellip;</a>\n"
      "          \n\n            <div class=\"clear\"></div>\n          </div>\n        </div>\n";
}

// Results first .. first + 29; a later page has the "previous" form before the "next" one.
inline std::string DuckDuckGoPageOfThirty(int first = 1) {
  std::string html =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n\n"
      "<!--[if IE 6]><html class=\"ie6\" xmlns=\"http://www.w3.org/1999/xhtml\"><![endif]-->\n"
      "<!--[if !IE]><!--><html xmlns=\"http://www.w3.org/1999/xhtml\"><!--<![endif]-->\n<head>\n"
      "  <meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\">\n"
      "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, maximum-scale=3.0, user-scalable=1\" />\n"
      "  <meta name=\"referrer\" content=\"origin\" />\n"
      "  <meta name=\"HandheldFriendly\" content=\"true\" />\n"
      "  <meta name=\"robots\" content=\"noindex, nofollow\" />\n"
      "  <title>caf\xC3\xA9 coado at DuckDuckGo</title>\n"
      "  <link title=\"DuckDuckGo (HTML)\" type=\"application/opensearchdescription+xml\" rel=\"search\" "
      "href=\"//duckduckgo.com/opensearch_html_v2.xml\" />\n"
      "  <link href=\"//duckduckgo.com/favicon.ico\" rel=\"shortcut icon\" />\n"
      "  <link rel=\"icon\" href=\"//duckduckgo.com/favicon.ico\" type=\"image/x-icon\" />\n"
      "  <link id=\"icon60\" rel=\"apple-touch-icon\" href=\"//duckduckgo.com/assets/icons/meta/DDG-iOS-icon_60x60.png?v=2\"/>\n"
      "  <link rel=\"stylesheet\" href=\"//duckduckgo.com/dist/h.0c8a7a2b2a8f1e1c0f6b.css\" type=\"text/css\"/>\n"
      "</head>\n\n<body class=\"body--html\">\n  <a name=\"top\" id=\"top\"></a>\n\n"
      "  <form action=\"/html/\" method=\"post\">\n"
      "    <input type=\"text\" name=\"state_hidden\" id=\"state_hidden\" />\n  </form>\n\n"
      "  <div>\n    <div class=\"site-wrapper-border\"></div>\n\n"
      "    <div id=\"header\" class=\"header cw header--html\">\n"
      "        <a title=\"DuckDuckGo\" href=\"/html/\" class=\"header__logo-wrap\"></a>\n\n\n"
      "    <form name=\"x\" class=\"header__form\" action=\"/html/\" method=\"post\">\n\n"
      "      <div class=\"search search--header\">\n"
      "          <input name=\"q\" autocomplete=\"off\" class=\"search__input\" id=\"search_form_input_homepage\" "
      "type=\"text\" value=\"caf\xC3\xA9 coado\" />\n"
      "          <input name=\"b\" id=\"search_button_homepage\" class=\"search__button search__button--html\" "
      "value=\"\" title=\"Search\" alt=\"Search\" type=\"submit\" />\n      </div>\n\n\n\n\n"
      "    <div class=\"frm__select\">\n      <select name=\"kl\">\n";
  // Each entry carries the closing quote of the value attribute and the option's text, so
  // "cl-es\">Chile" comes out as <option value="cl-es">Chile</option>. The Brazilian entry also
  // brings the "selected" attribute, in step with the br-pt value of kl in the "Next" form.
  for (const char* region : {"wt-wt\">All Regions", "ar-es\">Argentina", "au-en\">Australia", "at-de\">Austria",
                             "be-fr\">Belgium (fr)", "br-pt\" selected>Brazil", "ca-en\">Canada", "cl-es\">Chile",
                             "pt-pt\">Portugal", "us-en\">US (English)"}) {
    // One operand has to be a std::string, since two character pointers cannot be added.
    html += std::string("        <option value=\"") + region + "</option>\n";
  }
  // The sponsored block comes before the results and uses the same result, result__a and
  // result__snippet classes. What sets it apart is the result--ad class, the "Ad" badge and a y.js
  // address in place of the /l/ redirect. Counting result__a links therefore gives 31 on a page of
  // 30 results.
  html +=
      "      </select>\n    </div>\n\n    <div class=\"frm__select frm__select--last\">\n      <select class=\"\" name=\"df\">\n"
      "        <option value=\"\" selected>Any Time</option>\n        <option value=\"d\" >Past Day</option>\n"
      "        <option value=\"w\" >Past Week</option>\n        <option value=\"m\" >Past Month</option>\n"
      "        <option value=\"y\" >Past Year</option>\n      </select>\n    </div>\n\n    </form>\n\n"
      "    </div>\n\n\n\n\n\n<!-- Web results are present -->\n\n  <div>\n  <div class=\"serp__results\">\n"
      "  <div id=\"links\" class=\"results\">\n\n\n\n\n"
      "        <div class=\"result results_links results_links_deep result--ad  highlight_a\">\n"
      "          <div class=\"links_main links_deep result__body\">\n"
      "            <h2 class=\"result__title\">\n"
      "              <a rel=\"nofollow\" class=\"result__a\" href=\"https://duckduckgo.com/y.js?ad_domain=loja.example"
      "&amp;ad_provider=bingv7aa&amp;ad_type=txad&amp;eddgt=Qk1Kc2FkZ2Y%3D&amp;rut=1d2c3b4a&amp;u3=https%3A%2F%2Fwww.bing.com"
      "%2Faclick%3Fld%3De8\">Caf\xC3\xA9 em Gr\xC3\xA3os - Ofertas</a>\n"
      "              <a class=\"badge--ad\">Ad</a>\n            </h2>\n"
      "            <a class=\"result__snippet\" href=\"https://duckduckgo.com/y.js?ad_domain=loja.example\">"
      "Os melhores gr\xC3\xA3os com frete gr\xC3\xA1tis.</a>\n"
      "            <div class=\"clear\"></div>\n          </div>\n        </div>\n\n";
  // Numbering goes on across pages, so first = 31 gives results 31 to 60 and no address is
  // repeated from the page before.
  for (int n = first; n < first + 30; ++n) html += DuckDuckGoResult(n);
  // Page one has no earlier page, so its only paging form is "Next". On later pages "Previous"
  // comes first with the same q, s and vqd field names, and the first nav-link form is then not
  // the one that leads on.
  if (first > 1) {
    // The offset s counts the results before the wanted page: first = 31 gives 0 and first = 61
    // gives 30. This holds when first is 1 plus a multiple of 30; a value from 2 to 30 would make
    // it negative. The bare "<" in the button's value is allowed in HTML inside a quoted
    // attribute, and does not open a tag.
    html +=
        "\n\n        <div class=\"nav-link\">\n        <form action=\"/html/\" method=\"post\">\n"
        "          <input type=\"submit\" class=\"btn btn--alt\" value=\"< Previous\" />\n"
        "          <input type=\"hidden\" name=\"q\" value=\"caf\xC3\xA9 coado\" />\n"
        "          <input type=\"hidden\" name=\"s\" value=\"" + std::to_string(first - 31) + "\" />\n"
        "          <input type=\"hidden\" name=\"vqd\" value=\"4-211936212369271418128553335744232356\" />\n"
        "        </form>\n        </div>\n";
  }
  // Here s is the number of results up to the end of this page and dc is one more, the number of
  // the next result: first = 1 gives 30 and 31, first = 31 gives 60 and 61. Both depend on the
  // page length of 30 in the loop above and must change with it.
  html +=
      "\n\n        <div class=\"nav-link\">\n        <form action=\"/html/\" method=\"post\">\n"
      "          <input type=\"submit\" class=\"btn btn--alt\" value=\"Next\" />\n"
      "          <input type=\"hidden\" name=\"q\" value=\"caf\xC3\xA9 coado\" />\n"
      "          <input type=\"hidden\" name=\"s\" value=\"" + std::to_string(first + 29) + "\" />\n"
      "          <input type=\"hidden\" name=\"nextParams\" value=\"\" />\n"
      "          <input type=\"hidden\" name=\"v\" value=\"l\" />\n"
      "          <input type=\"hidden\" name=\"o\" value=\"json\" />\n"
      "          <input type=\"hidden\" name=\"dc\" value=\"" + std::to_string(first + 30) + "\" />\n"
      "          <input type=\"hidden\" name=\"api\" value=\"d.js\" />\n"
      "          <input type=\"hidden\" name=\"vqd\" value=\"4-211936212369271418128553335744232356\" />\n\n"
      "          <input name=\"kl\" value=\"br-pt\" type=\"hidden\" />\n\n"
      "        </form>\n        </div>\n\n\n\n"
      "        <div class=\"feedback-btn\">\n"
      "          <a rel=\"nofollow\" href=\"//duckduckgo.com/feedback.html\" target=\"_new\">Feedback</a>\n"
      "        </div>\n        <div class=\"clear\"></div>\n  </div>\n  </div> <!-- links wrapper //-->\n\n\n\n"
      "    </div>\n  </div>\n\n    <div id=\"bottom_spacing2\"></div>\n\n"
      "    <img src=\"//duckduckgo.com/t/sl_h\"/>\n</body>\n</html>\n";
  return html;
}

inline std::string SearxngPageOfTwenty() {
  std::string results;
  for (int n = 1; n <= 20; ++n) {
    // The comma goes before every entry but the first, because JSON allows none after the last.
    if (n > 1) results += ",";
    const std::string number = std::to_string(n);
    results += "{\"url\":\"https://www.exemplo" + number + ".com.br/receitas/cafe\",\"title\":\"Receitas de "
               "caf\\u00e9 & doces - Exemplo " + number + "\",\"content\":\"Aprenda a preparar o caf\\u00e9 perfeito: "
               "moagem, \\u00e1gua na temperatura certa e o tempo de extra\\u00e7\\u00e3o.\",\"engine\":\"duckduckgo\","
               "\"parsed_url\":[\"https\",\"www.exemplo.com.br\",\"/receitas/cafe\",\"\",\"\",\"\"],\"template\":"
               "\"default.html\",\"engines\":[\"duckduckgo\",\"brave\"],\"positions\":[1,2],\"score\":2.5,"
               "\"category\":\"general\"}";
  }
  // number_of_results is 0 although twenty entries follow, so the count has to come from the
  // results array itself.
  return "{\"query\":\"caf\\u00e9\",\"number_of_results\":0,\"results\":[" + results +
         "],\"answers\":[],\"corrections\":[],\"infoboxes\":[],\"suggestions\":[],\"unresponsive_engines\":[]}";
}

// A Wikipedia search answer of 20 articles as the MediaWiki API writes it (format=json,
// utf8=1): titles with accents, snippets with their highlight markup and entities.
inline std::string WikipediaPageOfTwenty() {
  std::string results;
  for (int n = 1; n <= 20; ++n) {
    if (n > 1) results += ",";
    const std::string number = std::to_string(n);
    results += "{\"ns\":0,\"title\":\"Caf\u00e9 (bebida) " + number + "\",\"pageid\":" + std::to_string(90000 + n) +
               ",\"size\":48213,\"wordcount\":6120,\"snippet\":\"O <span class=\\\"searchmatch\\\">caf\u00e9</span> "
               "\u00e9 uma bebida produzida a partir dos gr\u00e3os torrados do fruto do cafeeiro &quot;ar\u00e1bica&quot;, "
               "servida quente\",\"timestamp\":\"2026-11-30T18:22:41Z\"}";
  }
  // sroffset is where the next request would start, so it has to equal the number of articles made
  // by the loop. The entries hold titles but no addresses, which is why the benchmark hands its
  // reader a wiki address along with this text.
  return "{\"batchcomplete\":\"\",\"continue\":{\"sroffset\":20,\"continue\":\"-||\"},\"query\":{\"searchinfo\":"
         "{\"totalhits\":8125},\"search\":[" + results + "]}}";
}

}  // namespace bench_pages
