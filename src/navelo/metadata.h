// What a page says of itself in JSON-LD (schema.org's NewsArticle, BlogPosting...): the
// article's headline and its whole text, evidence for the article finder.
#pragma once
#include <string>
#include <string_view>

namespace navelo {

struct ArticleMetadata {
  std::string headline;     // UTF-8, blanks collapsed
  std::string articleBody;  // UTF-8, paragraphs one a line
};

// From the text of a page's JSON-LD scripts, each followed by 0x1E. The first object that has an
// articleBody gives it and its headline; else the first headline. Scripts that are not JSON,
// or nest deeper than any metadata does, are passed over.
ArticleMetadata ReadArticleMetadata(std::string_view jsonLd);

}  // namespace navelo
