#include "navelo/article.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "navelo/article_signs.h"
#include "navelo/decode.h"
#include "navelo/metadata.h"

namespace navelo {
namespace {

constexpr const ArticleFigures& kFigures = kArticleFigures;
constexpr int kContentLength = kFigures.contentLength;

struct BlockFigures {
  int text = 0;   // characters, a list item's bullet left out
  int links = 0;  // of them inside links
  int commas = 0;
};

struct ContainerFigures {
  long text = 0;
  long links = 0;
  long commas = 0;
  int paragraphs = 0;  // blocks of content length
  int fields = 0;
  bool scored = false;
  double score = 0;
  bool unlikely = false;  // it, or an element between it and the search's bounds, is clutter
};

bool IsParagraph(const SourceBlock& block) {
  return block.kind == BlockKind::kParagraph || block.kind == BlockKind::kPreformatted;
}

BlockFigures FiguresOf(const SourceBlock& block) {
  BlockFigures figures;
  size_t start = 0;
  if (block.kind == BlockKind::kListItem) {
    const size_t blank = block.text.find(' ');
    if (blank != std::string::npos && blank < 12) start = blank + 1;
  }
  const std::string_view text(block.text);
  figures.text = static_cast<int>(CodePoints(text.substr(std::min(start, text.size()))));
  for (const LinkRange& range : block.links) figures.links += static_cast<int>(CodePoints(text.substr(range.start, range.end - range.start)));
  figures.links = std::min(figures.links, figures.text);
  // Commas, the full-width one of Chinese and Japanese text too.
  figures.commas = static_cast<int>(std::count(text.begin(), text.end(), ','));
  for (size_t at = text.find("\xef\xbc\x8c"); at != std::string_view::npos; at = text.find("\xef\xbc\x8c", at + 3)) ++figures.commas;
  return figures;
}

int TagScore(ContainerTag tag) {
  switch (tag) {
    case ContainerTag::kDiv: return 5;
    case ContainerTag::kQuote: return 3;
    case ContainerTag::kList:
    case ContainerTag::kForm:
    case ContainerTag::kOther: return -3;
    default: return 0;
  }
}

// Never the article's text, whatever it holds.
bool ClutterContainer(const Container& container) {
  return container.clutter || container.tag == ContainerTag::kNav ||
         container.tag == ContainerTag::kAside || container.tag == ContainerTag::kFooter ||
         container.tag == ContainerTag::kHeader || container.tag == ContainerTag::kForm;
}

double LinkShare(long links, long text) { return text <= 0 ? 0 : static_cast<double>(links) / static_cast<double>(text); }

bool Inside(const std::vector<Container>& containers, int c, int ancestor) {
  for (; c >= 0; c = containers[static_cast<size_t>(c)].parent) {
    if (c == ancestor) return true;
  }
  return false;
}

std::string LowerText(std::string text) {  // UTF-8: only A-Z change
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

class ArticleFinder {
 public:
  explicit ArticleFinder(WalkedPage& page)
      : page_(page), blocks_(page.blocks), containers_(page.containers), metadata_(ReadArticleMetadata(page.jsonLd)) {
    for (const std::string* title : {&page.title, &page.ogTitle, &metadata_.headline}) {
      if (!title->empty()) titles_.push_back(LowerText(*title));
    }
  }

  ArticleBounds Find() {
    ArticleBounds found = FindInBlocks();
    if (found.first < 0) found = FromMetadata();
    return found;
  }

 private:
  ArticleBounds FindInBlocks() {
    if (blocks_.empty()) return {};
    Measure();
    const int scope = Scope();
    MarkUnlikely(scope);
    Score(scope);
    std::vector<bool> chosen(blocks_.size(), false);
    const int top = TopCandidate(scope);
    if (top >= 0) Gather(top, scope, chosen);
    if (top < 0 || !ReadableEnough(chosen)) {
      // No paragraphs long enough for an article of its own: a main or article element that
      // holds most of the page is the article all the same (a product page, a short notice).
      if (scope == 0 || OwnText(scope) < kFigures.minMainText) return {};
      std::fill(chosen.begin(), chosen.end(), false);
      ChooseRange(scope, scope, chosen);
    }
    CutAtArticleEnd(chosen);
    LeaveOutCreditsAndRepeats(chosen);
    return Bounds(chosen);
  }

  // A page whose blocks hold no article but whose metadata does (drawn by scripts, or its text
  // cut into pieces too small to score): the metadata's article, headline and paragraphs, after
  // the page's own blocks.
  ArticleBounds FromMetadata() {
    if (CodePoints(metadata_.articleBody) < kFigures.minMetadataBody) return {};
    for (SourceBlock& block : blocks_) block.inArticle = false;
    const int first = static_cast<int>(blocks_.size());
    const auto add = [&](BlockKind kind, int level, std::string text) {
      SourceBlock block;
      block.kind = kind;
      block.level = level;
      block.container = 0;
      block.inArticle = true;
      page_.shownCharacters += CodePoints(text);
      block.text = std::move(text);
      blocks_.push_back(std::move(block));
    };
    if (!metadata_.headline.empty()) add(BlockKind::kHeading, 1, metadata_.headline);
    size_t at = 0;
    while (at < metadata_.articleBody.size()) {
      size_t end = metadata_.articleBody.find('\n', at);
      if (end == std::string::npos) end = metadata_.articleBody.size();
      add(BlockKind::kParagraph, 0, metadata_.articleBody.substr(at, end - at));
      at = end + 1;
    }
    page_.containers[0].endBlock = static_cast<int>(blocks_.size());
    return {first, static_cast<int>(blocks_.size()) - 1};
  }

  // Past the article's first paragraph, a heading that says something else begins (comments,
  // related stories, "leia tamb\xe9m"), or a line that says only that: in the element that holds
  // the article's own paragraphs it ends the article; in an element of its own (a related box
  // inside the text) it leaves that element out, and the article goes on after it.
  void CutAtArticleEnd(std::vector<bool>& chosen) const {
    const auto first = std::find(chosen.begin(), chosen.end(), true);
    if (first == chosen.end()) return;
    const auto last = std::find(chosen.rbegin(), chosen.rend(), true);
    const size_t from = static_cast<size_t>(first - chosen.begin());
    const size_t to = chosen.size() - static_cast<size_t>(last - chosen.rbegin());
    std::vector<int> textContainers;  // those that hold the article's paragraphs so far
    for (size_t b = from; b < to; ++b) {
      const SourceBlock& block = blocks_[b];
      const BlockFigures& f = blockFigures_[b];
      // Headings of boxes the article passes over (an aside of most read stories between its
      // gallery and its text) end nothing.
      const bool marker = !textContainers.empty() && !BlockUnlikely(b) &&
                          (block.kind == BlockKind::kHeading ? EndsArticle(block.text, false)
                                                             : block.kind == BlockKind::kParagraph && EndsArticle(block.text, true));
      if (marker) {
        const int c = std::max(0, block.container);
        if (std::find(textContainers.begin(), textContainers.end(), c) != textContainers.end()) {
          // A heading the article goes on after ("Recommended settings" in a how-to) is its own.
          if (ContentParagraphsIn(c, b + 1, chosen) >= kFigures.textAfterEnd) continue;
          std::fill(chosen.begin() + static_cast<long>(b), chosen.end(), false);
          return;
        }
        const size_t end = std::max(b + 1, static_cast<size_t>(containers_[static_cast<size_t>(c)].endBlock));
        std::fill(chosen.begin() + static_cast<long>(b), chosen.begin() + static_cast<long>(std::min(end, chosen.size())), false);
        b = end - 1;
        continue;
      }
      if (chosen[b] && IsParagraph(block) && f.text - f.links >= kContentLength) textContainers.push_back(std::max(0, block.container));
    }
  }

  // A picture's caption with its credit is not the article's text, and a block the article
  // already said (a caption the page repeats for each size of its picture) is said once.
  void LeaveOutCreditsAndRepeats(std::vector<bool>& chosen) const {
    std::unordered_set<std::string_view> said;
    for (size_t b = 0; b < chosen.size(); ++b) {
      if (!chosen[b]) continue;
      const SourceBlock& block = blocks_[b];
      if (block.kind == BlockKind::kParagraph && CreditsAPicture(block.text)) {
        chosen[b] = false;
      } else if (block.text.size() >= kFigures.minRepeatedLength && !said.insert(block.text).second) {
        chosen[b] = false;
      }
    }
  }

  // Chosen paragraphs of the article's length from block from on that stand right in container c.
  int ContentParagraphsIn(int c, size_t from, const std::vector<bool>& chosen) const {
    int count = 0;
    const size_t end = static_cast<size_t>(containers_[static_cast<size_t>(c)].endBlock);
    for (size_t b = from; b < end && b < chosen.size(); ++b) {
      const BlockFigures& f = blockFigures_[b];
      count += chosen[b] && blocks_[b].container == c && IsParagraph(blocks_[b]) && f.text - f.links >= kContentLength;
    }
    return count;
  }

  void Measure() {
    blockFigures_.resize(blocks_.size());
    figures_.assign(containers_.size(), ContainerFigures{});
    for (size_t b = 0; b < blocks_.size(); ++b) {
      const BlockFigures f = FiguresOf(blocks_[b]);
      blockFigures_[b] = f;
      ContainerFigures& into = figures_[static_cast<size_t>(std::max(0, blocks_[b].container))];
      into.text += f.text;
      into.links += f.links;
      into.commas += f.commas;
      into.paragraphs += IsParagraph(blocks_[b]) && f.text - f.links >= kContentLength;
      into.fields += static_cast<int>(blocks_[b].fields.size());
    }
    // Containers come in document order, each after its parent: one backward pass sums them up.
    for (size_t c = containers_.size(); c-- > 1;) {
      const int parent = containers_[c].parent;
      if (parent < 0) continue;
      ContainerFigures& into = figures_[static_cast<size_t>(parent)];
      into.text += figures_[c].text;
      into.links += figures_[c].links;
      into.commas += figures_[c].commas;
      into.paragraphs += figures_[c].paragraphs;
      into.fields += figures_[c].fields;
    }
  }

  long OwnText(int c) const { return figures_[static_cast<size_t>(c)].text - figures_[static_cast<size_t>(c)].links; }

  // The part of the page the article is looked for in: a main element that holds most of the
  // page's text, then an article element that holds most of that.
  int Scope() const {
    int scope = 0;
    for (const bool wantMain : {true, false}) {
      int best = -1;
      for (size_t c = 1; c < containers_.size(); ++c) {
        const Container& container = containers_[c];
        if ((wantMain ? !container.main : !container.article) || !Inside(containers_, static_cast<int>(c), scope)) continue;
        if (best < 0 || OwnText(static_cast<int>(c)) > OwnText(best)) best = static_cast<int>(c);
      }
      if (best >= 0 && best != scope && OwnText(best) * 2 >= OwnText(scope)) scope = best;
    }
    return scope;
  }

  void MarkUnlikely(int scope) {
    for (size_t c = 0; c < containers_.size(); ++c) {
      const int parent = containers_[c].parent;
      const bool inherited = parent >= 0 && static_cast<int>(c) != scope && figures_[static_cast<size_t>(parent)].unlikely;
      figures_[c].unlikely = static_cast<int>(c) != scope && (inherited || ClutterContainer(containers_[c]));
    }
  }

  bool BlockUnlikely(size_t b) const {
    return blocks_[b].classWeight < 0 || figures_[static_cast<size_t>(std::max(0, blocks_[b].container))].unlikely;
  }

  void Touch(int c) {
    ContainerFigures& f = figures_[static_cast<size_t>(c)];
    if (f.scored) return;
    f.scored = true;
    f.score = TagScore(containers_[static_cast<size_t>(c)].tag) + containers_[static_cast<size_t>(c)].classWeight;
  }

  void Score(int scope) {
    const Container& bounds = containers_[static_cast<size_t>(scope)];
    for (int b = bounds.firstBlock; b < bounds.endBlock; ++b) {
      const size_t index = static_cast<size_t>(b);
      const BlockFigures& f = blockFigures_[index];
      if (!IsParagraph(blocks_[index]) || f.text - f.links < kFigures.minScoredLength || BlockUnlikely(index)) continue;
      const double score = 1 + f.commas + std::min(3, (f.text - f.links) / 100);
      int c = std::max(0, blocks_[index].container);
      for (int level = 0; level < kFigures.scoredAncestors && c >= 0; ++level) {
        Touch(c);
        const double divider = level == 0 ? 1 : level == 1 ? 2 : level * 3;
        figures_[static_cast<size_t>(c)].score += score / divider;
        if (c == scope) break;
        c = containers_[static_cast<size_t>(c)].parent;
      }
    }
    for (ContainerFigures& f : figures_) {
      if (f.scored) f.score *= 1 - LinkShare(f.links, f.text);
    }
  }

  // An article cut into sections of a few paragraphs each scores in every section: when three of
  // the best five score nearly as well as the best, the element that holds them is the article.
  int CommonAncestorOfAlternatives(int top, int scope) const {
    std::vector<int> best;
    for (size_t c = 0; c < containers_.size(); ++c) {
      if (figures_[c].scored && static_cast<int>(c) != top && Inside(containers_, static_cast<int>(c), scope)) {
        best.push_back(static_cast<int>(c));
      }
    }
    const auto byScore = [&](int a, int b) { return figures_[static_cast<size_t>(a)].score > figures_[static_cast<size_t>(b)].score; };
    const size_t count = std::min<size_t>(best.size(), kFigures.alternatives);
    std::partial_sort(best.begin(), best.begin() + static_cast<long>(count), best.end(), byScore);
    best.resize(count);
    const double topScore = figures_[static_cast<size_t>(top)].score;
    std::erase_if(best, [&](int c) { return figures_[static_cast<size_t>(c)].score < kFigures.alternativeShare * topScore; });
    if (best.size() < kFigures.minAlternatives) return top;
    for (int parent = containers_[static_cast<size_t>(top)].parent; parent >= 0 && Inside(containers_, parent, scope);
         parent = containers_[static_cast<size_t>(parent)].parent) {
      const auto holds = std::count_if(best.begin(), best.end(), [&](int c) { return Inside(containers_, c, parent); });
      if (static_cast<size_t>(holds) >= kFigures.minAlternatives) return parent;
    }
    return top;
  }

  int TopCandidate(int scope) const {
    int top = -1;
    for (size_t c = 0; c < containers_.size(); ++c) {
      if (!figures_[c].scored || !Inside(containers_, static_cast<int>(c), scope)) continue;
      if (top < 0 || figures_[c].score > figures_[static_cast<size_t>(top)].score) top = static_cast<int>(c);
    }
    if (top < 0) return -1;
    top = CommonAncestorOfAlternatives(top, scope);
    // An ancestor that scores better than the candidate holds more of the article.
    double last = figures_[static_cast<size_t>(top)].score;
    const double threshold = last / 3;
    for (int parent = containers_[static_cast<size_t>(top)].parent; parent >= 0 && Inside(containers_, parent, scope);
         parent = containers_[static_cast<size_t>(parent)].parent) {
      const ContainerFigures& f = figures_[static_cast<size_t>(parent)];
      if (!f.scored) continue;
      if (f.score < threshold) break;
      if (f.score > last) {
        top = parent;
        break;
      }
      last = f.score;
    }
    return top;
  }

  // Conditionally left out, as reader views clean an article: lists, tables, forms and
  // divisions that are mostly links, hold fields, or hold almost nothing.
  bool CleanedAway(int c, int top) const {
    if (c == top) return false;
    const Container& container = containers_[static_cast<size_t>(c)];
    const ContainerFigures& f = figures_[static_cast<size_t>(c)];
    if (f.scored && f.score < 0) return true;
    if (f.commas >= 10) return false;
    const double linkShare = LinkShare(f.links, f.text);
    if (f.fields > 0 && f.fields > f.paragraphs / 3) return true;
    if (container.classWeight < 25 && linkShare > 0.2 && f.text - f.links < 200) return true;
    if (linkShare > 0.5) return true;
    return false;
  }

  void ChooseRange(int c, int top, std::vector<bool>& chosen) {
    const Container& bounds = containers_[static_cast<size_t>(c)];
    // How many cleaned-away containers cover each block: +1 where one begins, -1 where it ends.
    std::vector<int> covered(static_cast<size_t>(bounds.endBlock - bounds.firstBlock) + 1, 0);
    for (size_t d = static_cast<size_t>(c) + 1; d < containers_.size(); ++d) {
      if (containers_[d].firstBlock >= bounds.endBlock) break;
      if (!Inside(containers_, static_cast<int>(d), c)) continue;
      if (figures_[d].unlikely || CleanedAway(static_cast<int>(d), top)) {
        ++covered[static_cast<size_t>(containers_[d].firstBlock - bounds.firstBlock)];
        --covered[static_cast<size_t>(containers_[d].endBlock - bounds.firstBlock)];
      }
    }
    int depth = 0;
    for (int b = bounds.firstBlock; b < bounds.endBlock; ++b) {
      depth += covered[static_cast<size_t>(b - bounds.firstBlock)];
      const size_t index = static_cast<size_t>(b);
      const BlockFigures& f = blockFigures_[index];
      // A heading or a short line that is mostly a link ("Leia mais: ...") is not the article's text.
      const bool mostlyLink = blocks_[index].kind != BlockKind::kPreformatted && f.links * 2 > f.text && f.text - f.links < 100;
      const bool invitation = f.links > 0 && f.text < kFigures.maxInvitationLength && AsksToSubscribe(blocks_[index].text);
      const bool byline = blocks_[index].kind == BlockKind::kParagraph && IsByline(blocks_[index].text);
      if (depth == 0 && !mostlyLink && !invitation && !byline && blocks_[index].classWeight >= 0) chosen[index] = true;
    }
  }

  void Gather(int top, int scope, std::vector<bool>& chosen) {
    ChooseRange(top, top, chosen);
    const int parent = containers_[static_cast<size_t>(top)].parent;
    if (top == scope || parent < 0) return;
    const double topScore = figures_[static_cast<size_t>(top)].score;
    const double enough = std::max(kFigures.minSiblingScore, topScore * kFigures.siblingShare);
    for (size_t c = static_cast<size_t>(parent) + 1; c < containers_.size(); ++c) {
      if (containers_[c].firstBlock >= containers_[static_cast<size_t>(parent)].endBlock) break;
      if (containers_[c].parent != parent || static_cast<int>(c) == top) continue;
      if (figures_[c].unlikely || !figures_[c].scored || figures_[c].score < enough) continue;
      ChooseRange(static_cast<int>(c), static_cast<int>(c), chosen);
    }
    JoinParts(top, scope, chosen);
    // Paragraphs that stand right in the parent.
    const Container& bounds = containers_[static_cast<size_t>(parent)];
    for (int b = bounds.firstBlock; b < bounds.endBlock; ++b) {
      const size_t index = static_cast<size_t>(b);
      if (blocks_[index].container != parent || !IsParagraph(blocks_[index]) || BlockUnlikely(index)) continue;
      const BlockFigures& f = blockFigures_[index];
      const double share = LinkShare(f.links, f.text);
      const std::string& text = blocks_[index].text;
      if ((f.text > 80 && share < 0.25) ||
          (f.text > 0 && f.links == 0 && (text.find(". ") != std::string::npos || text.back() == '.'))) {
        chosen[index] = true;
      }
    }
  }

  // An article cut into parts the page's template repeats (sections of one class, with a
  // figure or a quote between them): elements of the class of the candidate, or of one of its
  // next ancestors, that hold paragraphs of the article's length join it.
  void JoinParts(int top, int scope, std::vector<bool>& chosen) {
    int level = top;
    for (int up = 0; up < kFigures.joinedAncestors && level >= 0 && level != scope; ++up) {
      const Container& part = containers_[static_cast<size_t>(level)];
      if (part.classKey != 0) {
        for (size_t c = 1; c < containers_.size(); ++c) {
          const Container& other = containers_[c];
          if (static_cast<int>(c) == level || other.classKey != part.classKey || other.tag != part.tag) continue;
          if (figures_[c].unlikely || figures_[c].paragraphs == 0 || !Inside(containers_, static_cast<int>(c), scope)) continue;
          if (Inside(containers_, static_cast<int>(c), level) || Inside(containers_, level, static_cast<int>(c))) continue;
          ChooseRange(static_cast<int>(c), static_cast<int>(c), chosen);
        }
      }
      level = part.parent;
    }
  }

  bool ReadableEnough(const std::vector<bool>& chosen) const {
    double sum = 0;
    for (size_t b = 0; b < blocks_.size(); ++b) {
      const int own = blockFigures_[b].text - blockFigures_[b].links;
      if (chosen[b] && IsParagraph(blocks_[b]) && own >= kContentLength) sum += std::sqrt(own - kContentLength);
    }
    return sum >= kFigures.readableEnough;
  }

  // The heading is the page's title, its og:title or its metadata's headline, or part of one.
  bool NamesThePage(const SourceBlock& block) const {
    if (block.text.size() < 10) return false;
    const std::string text = LowerText(block.text);
    return std::any_of(titles_.begin(), titles_.end(), [&](const std::string& title) { return title.find(text) != std::string::npos; });
  }

  ArticleBounds Bounds(std::vector<bool>& chosen) {
    int first = -1, last = -1;
    for (size_t b = 0; b < chosen.size(); ++b) {
      if (!chosen[b]) continue;
      if (first < 0) first = static_cast<int>(b);
      last = static_cast<int>(b);
    }
    if (first < 0) {  // every block of the candidate was cleaned away: no article, the page opens at its top
      for (SourceBlock& block : blocks_) block.inArticle = false;
      return {};
    }
    // The first text paragraph: a heading of the article stands before it.
    int firstText = first;
    for (int b = first; b <= last; ++b) {
      const size_t index = static_cast<size_t>(b);
      if (chosen[index] && IsParagraph(blocks_[index]) && blockFigures_[index].text - blockFigures_[index].links >= kContentLength) {
        firstText = b;
        break;
      }
    }
    int heading = -1;
    for (int b = first; b <= firstText && heading < 0; ++b) {
      const SourceBlock& block = blocks_[static_cast<size_t>(b)];
      if (block.kind == BlockKind::kHeading && block.level == 1) heading = b;
    }
    for (int b = first - 1; heading < 0 && b >= std::max(0, first - kFigures.headingLookBack); --b) {
      const SourceBlock& block = blocks_[static_cast<size_t>(b)];
      if (block.kind == BlockKind::kHeading && (block.level == 1 || NamesThePage(block))) heading = b;
      const BlockFigures& f = blockFigures_[static_cast<size_t>(b)];
      if (IsParagraph(block) && f.text - f.links >= kContentLength && !BlockUnlikely(static_cast<size_t>(b))) break;
    }
    if (heading >= 0) {
      for (int b = first; b < heading; ++b) chosen[static_cast<size_t>(b)] = false;
      chosen[static_cast<size_t>(heading)] = true;
      first = heading;
    }
    for (size_t b = 0; b < chosen.size(); ++b) blocks_[b].inArticle = chosen[b];
    return {first, last};
  }

  WalkedPage& page_;
  std::vector<SourceBlock>& blocks_;
  const std::vector<Container>& containers_;
  std::vector<BlockFigures> blockFigures_;
  std::vector<ContainerFigures> figures_;
  ArticleMetadata metadata_;
  std::vector<std::string> titles_;  // lower case
};

}  // namespace

ArticleBounds FindArticle(WalkedPage& page) { return ArticleFinder(page).Find(); }

}  // namespace navelo
