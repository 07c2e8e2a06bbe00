// The third stage of reading a page: finding its article, as reader views do. A <main> (or
// role="main") that holds most of the page's text, else an <article> that does, bounds the
// search; inside it every paragraph scores for the elements around it (its length, its commas),
// those elements for what their class and id say, less the share of their text inside links;
// the best one, with the siblings that score nearly as well, is the article, less the parts of
// it that are clutter (navigation, sharing, related links, comments, forms). The page's heading
// (its h1, inside the article or just before it) opens it. Nothing is removed from the page:
// the article's blocks are only marked.
#pragma once
#include "navelo/walk.h"

namespace navelo {

struct ArticleBounds {
  int first = -1;  // the source block reading opens at (the heading, else the first block); -1: none
  int last = -1;
};

// Marks the blocks of the page's article (SourceBlock::inArticle) and gives its bounds; none
// when no part of the page stands out as an article (a home page, a list of links, a form).
ArticleBounds FindArticle(WalkedPage& page);

}  // namespace navelo
