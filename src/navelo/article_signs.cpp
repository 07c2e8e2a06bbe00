/*
 * Judges small pieces of a page by matching them against fixed lists of words. Class and id values
 * go through AttributeWeight, which splits them into lower case words and turns what those words
 * say into a signed weight; ClassWeight, ClassUnlikely and BlockClassWeight differ in the lists
 * they let it use, and add its results for the two attributes. The tests on text take a line of
 * UTF-8, turn it away first if it is too long for its kind where a limit applies, then look for
 * set phrases. No state is kept between calls, so their order does not matter.
 */
#include "navelo/article_signs.h"

#include <algorithm>
#include <iterator>

#include "console/text.h"

namespace navelo {
namespace {

// Parts of class and id words that name clutter, in any position ("comment" in
// "comment-list", "related" in "jp-relatedposts").
constexpr std::string_view kAgainstParts[] = {
    "comment", "comentario", "footer", "rodape", "sidebar", "share", "compartilh", "social", "related", "relacionad",
    "cookie", "newsletter", "banner", "sponsor", "menu", "breadcrumb", "masthead", "outbrain",
    "taboola", "popup", "modal", "subscri", "signup", "paywall", "advert", "publicidade", "anuncio", "toolbar",
    "byline", "author", "dateline", "timestamp", "recommend", "trending", "mostread", "most-read", "skip", "assine",
    "login", "gdpr", "consent", "disclaimer", "pagination", "tooltip", "signature", "assinatura", "autor", "disqus",
    "replies", "respond", "community", "shoutbox", "skyscraper", "supplemental", "remark", "agegate", "donate",
    "maislid", "tambem", "recirc", "morestories", "readnext", "readmore", "follow",
    "newsfeed", "sharing", "sociable", "addthis", "gallery", "slideshow", "carousel", "slider", "lightbox"};
// Whole words that name clutter.
constexpr std::string_view kAgainstWords[] = {"ad", "ads", "tags", "tag", "bio", "rss"};
// Parts that only weigh against: builders name every box of a page so ("elementor-widget-wrap"),
// the article's too.
constexpr std::string_view kWeakAgainstParts[] = {"widget", "promo", "shopping", "scroll"};
// Compared whole, since as parts they would also hit harmless words: "meta" stands inside "metal".
constexpr std::string_view kWeakAgainstWords[] = {"meta", "hidden", "contact"};
// Parts that name content.
// "embed": a post quoted in the article (a tweet in a "social-media-embed").
constexpr std::string_view kForParts[] = {"article", "content", "post", "entry", "story", "texto", "materia", "conteudo",
                                  "corpo", "body", "text", "main", "blog", "embed"};
// Class names of text hidden from the eye and written for screen readers.
constexpr std::string_view kScreenReaderClasses[] = {"sr-only", "visually-hidden", "visuallyhidden", "screen-reader-text",
                                             "screenreader", "sr-text", "a11y-only", "assistive-text"};
// ClutterRole compares these exactly, so a role must arrive in lower case and as a single word.
constexpr std::string_view kClutterRoles[] = {"navigation", "complementary", "contentinfo", "banner", "search",
                                      "menu", "menubar", "toolbar", "dialog", "alertdialog"};

// Beginnings of headings that end an article, lower case UTF-8.
constexpr std::string_view kEndPhrases[] = {
    // Portuguese
    "coment\xc3\xa1rios", "comentarios", "coment\xc3\xa1rio", "leia tamb\xc3\xa9m", "leia mais", "veja tamb\xc3\xa9m",
    "veja mais", "mais lidas", "mais lidos", "mais not\xc3\xad" "cias", "not\xc3\xad" "cias relacionadas",
    "mat\xc3\xa9rias relacionadas", "conte\xc3\xba" "do relacionado", "relacionadas", "relacionados",
    "voc\xc3\xaa pode gostar", "voc\xc3\xaa tamb\xc3\xa9m pode gostar", "recomendados", "recomendadas", "sobre o autor", "sobre a autora",
    "compartilhe", "assine", "receba as not\xc3\xad" "cias", "\xc3\xbaltimas not\xc3\xad" "cias", "newsletter",
    // English
    "comments", "leave a comment", "leave a reply", "join the conversation", "related", "recommended", "read more",
    "read next", "more from", "more stories", "more on this", "most read", "most popular", "most viewed",
    "you may also like", "you might also like", "share this", "about the author", "sign up", "subscribe",
    "trending", "popular posts", "recent posts", "latest news", "top stories",
    // Spanish, French, German, Italian
    "noticias relacionadas", "art\xc3\xad" "culos relacionados", "te puede interesar", "lo m\xc3\xa1s le\xc3\xad" "do",
    "m\xc3\xa1s le\xc3\xad" "das", "commentaires", "\xc3\xa0 lire aussi", "lire aussi", "sur le m\xc3\xaame sujet",
    "les plus lus", "kommentare", "mehr zum thema", "das k\xc3\xb6nnte sie auch interessieren", "\xc3\xa4hnliche artikel",
    "meistgelesen", "weitere artikel", "commenti", "leggi anche", "articoli correlati",
    // Russian, Polish, Turkish
    "\xd0\xba\xd0\xbe\xd0\xbc\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x82\xd0\xb0\xd1\x80\xd0\xb8", "\xd1\x87\xd0\xb8\xd1\x82\xd0\xb0\xd0\xb9\xd1\x82\xd0\xb5 \xd1\x82\xd0\xb0\xd0\xba\xd0\xb6\xd0\xb5",
    "\xd0\x9a\xd0\xbe\xd0\xbc\xd0\xbc\xd0\xb5\xd0\xbd\xd1\x82\xd0\xb0\xd1\x80\xd0\xb8", "\xd0\xa7\xd0\xb8\xd1\x82\xd0\xb0\xd0\xb9\xd1\x82\xd0\xb5 \xd1\x82\xd0\xb0\xd0\xba\xd0\xb6\xd0\xb5",
    "komentarze", "czytaj te\xc5\xbc", "yorumlar", "ilgili haberler"};

// Words of an invitation to subscribe, lower case UTF-8.
constexpr std::string_view kInvitationWords[] = {"newsletter", "subscribe", "sign up", "inscreva", "assine", "cadastre",
                                         "suscr\xc3\xad" "bete", "abonnez", "abonnieren"};

// Plain substring search. The lists are lower case, so the caller lowers the word first; an empty
// entry in a list would match everything.
bool ContainsAny(const std::string& word, const auto& parts) {
  return std::any_of(std::begin(parts), std::end(parts), [&](std::string_view part) { return word.find(part) != std::string::npos; });
}

// "nav" counts at the start of a word ("navbar"), not inside one. Short names such as "ad" must be
// the whole word, or "header" and "shadow" would count as clutter.
bool WordAgainst(const std::string& word) {
  if (word.starts_with("nav")) return true;
  if (std::any_of(std::begin(kAgainstWords), std::end(kAgainstWords), [&](std::string_view w) { return word == w; })) return true;
  return ContainsAny(word, kAgainstParts);
}

bool WeakWordAgainst(const std::string& word) {
  if (std::any_of(std::begin(kWeakAgainstWords), std::end(kWeakAgainstWords), [&](std::string_view w) { return word == w; })) return true;
  return ContainsAny(word, kWeakAgainstParts);
}

bool WordFor(const std::string& word) { return ContainsAny(word, kForParts); }

// Which lists a judgement uses: kAll takes them all, kStrongOnly leaves out the weak words
// against, and kAgainstOnly ignores the words for but still counts the weak ones against.
enum class Judged { kAll, kStrongOnly, kAgainstOnly };

// Takes a whole class name, before it is split at its hyphens: "visually-hidden" in pieces would
// leave the word "hidden", which weighs against.
bool ScreenReaderClass(std::string_view token) {
  std::string lower(token);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return std::any_of(std::begin(kScreenReaderClasses), std::end(kScreenReaderClasses), [&](std::string_view name) { return lower == name; });
}

// The result is +25, 0 or -25 however many words match, because each side is a flag and not a
// count. "article-comments" has a word for and a word against and comes to 0 under kAll, but to
// -25 under kAgainstOnly.
int AttributeWeight(std::string_view value, Judged judged) {
  bool against = false, for_ = false;
  size_t at = 0;
  while (at < value.size()) {
    // Without further white space find_first_of gives npos, which min turns into the end of the
    // value. The next start may then lie one past the end, and the loop stops.
    const size_t tokenEnd = std::min(value.size(), value.find_first_of(" \t\n\r\f", at));
    const std::string_view token = value.substr(at, tokenEnd - at);
    at = tokenEnd + 1;
    if (token.empty() || ScreenReaderClass(token)) continue;
    std::string word;
    // Runs one step past the token: the blank supplied there closes the last word, which would
    // otherwise never be judged.
    for (size_t i = 0; i <= token.size(); ++i) {
      const char c = i < token.size() ? token[i] : ' ';
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        word += c;
      } else if (c >= 'A' && c <= 'Z') {
        // A capital is lowered but does not start a new word. "relatedPosts" is judged as
        // "relatedposts", which speaks against ("related") and for ("post") at once.
        word += static_cast<char>(c + 32);
      } else if (!word.empty()) {
        // Any byte that is no ASCII letter or digit ends a word, so hyphens, underscores and the
        // bytes of accented letters all split.
        against = against || WordAgainst(word) || (judged != Judged::kStrongOnly && WeakWordAgainst(word));
        for_ = for_ || WordFor(word);
        word.clear();
      }
    }
  }
  return (for_ && judged != Judged::kAgainstOnly ? kArticleFigures.classWeight : 0) - (against ? kArticleFigures.classWeight : 0);
}

}  // namespace

// Ranges from -50 to +50. Class "post-content" with id "sidebar" gives 25 - 25 = 0, so one
// attribute can cancel the other.
int ClassWeight(std::string_view classes, std::string_view id) {
  return AttributeWeight(classes, Judged::kAll) + AttributeWeight(id, Judged::kAll);
}

// The sum must be below zero, so a good name in one attribute rescues the element: class
// "comments" with id "main" gives 0 and is not unlikely. A weak word such as "widget" alone also
// leaves it at 0.
bool ClassUnlikely(std::string_view classes, std::string_view id) {
  return AttributeWeight(classes, Judged::kStrongOnly) + AttributeWeight(id, Judged::kStrongOnly) < 0;
}

// Gives 0, -25 or -50. "share-text" gets -25 here, where ClassWeight would let "text" cancel
// "share" and give 0.
int BlockClassWeight(std::string_view classes, std::string_view id) {
  return AttributeWeight(classes, Judged::kAgainstOnly) + AttributeWeight(id, Judged::kAgainstOnly);
}

bool ClutterRole(std::string_view role) {
  return std::any_of(std::begin(kClutterRoles), std::end(kClutterRoles), [&](std::string_view r) { return role == r; });
}

// The limit is in bytes, so accented and Cyrillic letters use it up faster. Empty text, and text
// made of nothing but leading marks, ends nothing.
bool EndsArticle(std::string_view text, bool wholeLine) {
  if (text.empty() || text.size() > kArticleFigures.endMarkerLength) return false;
  const std::string lower = console::LowerAscii(text);
  // Skips list bullets, quote marks and dashes before the phrase. The set is one of bytes, with
  // the bullet's three bytes counted singly; that works because no phrase in the list begins with
  // one of them.
  const size_t start = lower.find_first_not_of(" \xe2\x80\xa2#>-:|");
  if (start == std::string::npos) return false;
  const std::string_view rest = std::string_view(lower).substr(start);
  // Order in the list matters: with wholeLine the first phrase that fits decides, so a longer
  // phrase must stand before a shorter one that begins it, as the plural "comentários" does before
  // its singular.
  for (const std::string_view p : kEndPhrases) {
    if (!rest.starts_with(p)) continue;
    // The phrase is the line, or begins it as a whole word ("Coment\xe1rios (12)", "Related: ...").
    const std::string_view after = rest.substr(p.size());
    // Also true when nothing follows the phrase, which guarantees that front() below has a byte to
    // read.
    if (after.find_first_not_of(" :.!?\xe2\x80\xa6") == std::string_view::npos) return true;
    if (wholeLine) return false;
    const auto next = static_cast<unsigned char>(after.front());
    // "Comentários (12)" leaves " (12)", whose blank closes the word, so it ends the article.
    // "Newsletters" leaves "s" and does not. A byte from 0x80 up may belong to an accented letter,
    // so it is taken as the word going on.
    if (next < 0x80 && !((next >= 'a' && next <= 'z') || (next >= '0' && next <= '9'))) return true;
  }
  return false;
}

}  // namespace navelo

namespace navelo {

// Sets no length limit of its own, so a long paragraph that mentions a newsletter in passing
// answers true as well. Words match inside longer ones: "subscribed" counts.
bool AsksToSubscribe(std::string_view text) {
  std::string lower;
  for (char c : text) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  return ContainsAny(lower, kInvitationWords);
}

}  // namespace navelo

namespace navelo {

// Case matters here, unlike in the other text tests: the opening and the capital after it are what
// tell a name from a sentence.
bool IsByline(std::string_view text) {
  if (text.size() > kArticleFigures.maxBylineLength) return false;
  for (const char* opening : {"By ", "BY ", "Por ", "POR ", "Von ", "Par ", "Di "}) {
    const std::string_view o(opening);
    // Text that is no longer than the opening is passed over, so the byte read after it exists.
    if (!text.starts_with(o) || text.size() <= o.size()) continue;
    // A name follows, and no sentence: "By the way, ..." is text.
    const char first = text[o.size()];
    // The first opening that fits decides. "By Ana Lima" passes; "By the way" fails on its small
    // "t", and a full stop at the end or before a blank marks a sentence. The capital must be
    // ASCII.
    return first >= 'A' && first <= 'Z' && text.find(". ") == std::string_view::npos && text.back() != '.';
  }
  return false;
}

}  // namespace navelo

namespace navelo {
namespace {

// How a picture's credit begins a line, or stands in one, lower case UTF-8.
constexpr std::string_view kCreditOpenings[] = {"photo:", "photos:", "foto:", "fotos:", "image:", "imagem:", "picture:",
                                                "credit:", "cr\xc3\xa9" "dito:", "image copyright", "photograph:",
                                                "image caption", "media caption", "copyright"};
constexpr std::string_view kCreditInside[] = {"(photo", "(foto", "(image:", "(imagem:", "(picture:", "(ap photo", "(credit",
                                              "credit: ", "cr\xc3\xa9" "dito: ", "getty images", "image copyright",
                                              "shutterstock"};

}  // namespace

// Lowers ASCII letters and leaves other bytes as they are, then tries the openings before the
// parts. "Yersinia pestis (Image: GETTY)" has no opening but contains "(image:", so it is a
// credit.
bool CreditsAPicture(std::string_view text) {
  if (text.size() > kArticleFigures.maxCreditLength) return false;
  std::string lower;
  for (char c : text) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  if (std::any_of(std::begin(kCreditOpenings), std::end(kCreditOpenings), [&](std::string_view o) { return lower.starts_with(o); })) return true;
  return ContainsAny(lower, kCreditInside);
}

}  // namespace navelo
