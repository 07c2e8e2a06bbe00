// What speaks for or against a part of a page being its article, in one place: the words of
// class and id names, the roles, the headings that end an article, and the figures the finder
// weighs paragraphs and containers by. Words are lower case; Portuguese first, then the other
// languages pages come in.
#pragma once
#include <string>
#include <string_view>

namespace navelo {

struct ArticleFigures {
  int minScoredLength = 25;       // a shorter paragraph is a caption, a label, a date
  int contentLength = 140;        // a paragraph of this many characters is the article's text
  double readableEnough = 20;     // sum of sqrt(length - contentLength) over such paragraphs
  int scoredAncestors = 5;        // containers above a paragraph that share its score
  size_t alternatives = 4;        // candidates after the best one that may share its ancestor
  size_t minAlternatives = 3;
  double alternativeShare = 0.75;  // of the best score, for a candidate to count as one
  int headingLookBack = 60;       // blocks searched above the article for its heading
  long minMainText = 500;         // characters outside links in a main element read as an article
  double siblingShare = 0.2;      // of the best score, for a sibling container to join it
  double minSiblingScore = 10;
  int joinedAncestors = 3;        // the candidate and its ancestors whose class marks the article's other parts
  int classWeight = 25;           // for each of class and id whose words speak for or against
  size_t endMarkerLength = 60;    // a heading longer than this never ends the article
  int textAfterEnd = 3;           // paragraphs of the article's own element after such a heading that say it goes on
  size_t minMetadataBody = 200;   // characters of a JSON-LD articleBody worth reading on its own
  int maxInvitationLength = 160;  // a longer paragraph with a link is text, whatever it says
  size_t maxBylineLength = 80;
  size_t maxCreditLength = 300;   // bytes: a longer paragraph naming a photographer is text
  size_t minRepeatedLength = 30;  // bytes: a shorter block said twice ("Sim", "Foto") may be meant twice
};

inline constexpr ArticleFigures kArticleFigures{};

// What a container's or block's class and id say: +classWeight for each whose words name
// content, -classWeight for each naming clutter. Screen-reader-only classes ("sr-only",
// "visually-hidden") say nothing: their text is written to be read.
int ClassWeight(std::string_view classes, std::string_view id);

// Whether class and id name clutter strongly enough that the element is never the article's
// text, whatever it holds (comments, related, share): more than a weight against.
bool ClassUnlikely(std::string_view classes, std::string_view id);

// The same for a block of text of its own (a paragraph, a heading): only words against count,
// as a paragraph of the article needs no class to say so ("share-text" is a share row).
int BlockClassWeight(std::string_view classes, std::string_view id);

// Roles whose text is never the article's (navigation, complementary...).
bool ClutterRole(std::string_view role);

// A heading, or a short line of its own, that says the article has ended and something else
// begins: comments, related stories, "leia tamb\xe9m", "mais lidas", a newsletter box. UTF-8.
// wholeLine: the phrase must be all the text ("Leia tamb\xe9m:"), not begin it ("Leia tamb\xe9m:
// Outra not\xedcia" is a line of the article).
bool EndsArticle(std::string_view text, bool wholeLine);

// A byline standing as a line of its own ("By Ana Lima and Jo Reis", "Por Fulano de Tal"):
// who wrote the article, not its text.
bool IsByline(std::string_view text);

// A line that asks the reader to subscribe or sign up (a newsletter's invitation inside the
// text): lower case words in it, UTF-8.
bool AsksToSubscribe(std::string_view text);

// A picture's caption that carries its credit ("Yersinia pestis (Image: GETTY)", "Credit: ESA",
// "Image copyright Reuters", "(AP Photo/Ana Lima)"): it tells what a picture shows and who took
// it, not the article's text. UTF-8.
bool CreditsAPicture(std::string_view text);

}  // namespace navelo
