// The HTML event reader on small pieces of markup: each case's events written out as
// <element name="value">, [text] and </element>, so a wrong split, a lost end or a badly
// resolved reference shows in one line.
#include <gtest/gtest.h>

#include <string>

#include "app/html_events.h"

namespace {

struct Log {
  std::string events;
  int open = 0;
  int deepest = 0;
};

std::string ReadAsLog(std::string_view html, Log* log_out = nullptr) {
  Log log;
  app::HtmlEventHandler handler;
  handler.context = &log;
  handler.start = [](void* context, std::string_view element, std::span<const app::HtmlAttribute> attributes) {
    auto& log = *static_cast<Log*>(context);
    log.events += "<" + std::string(element);
    for (const app::HtmlAttribute& attribute : attributes) log.events += " " + attribute.name + "=\"" + attribute.value + "\"";
    log.events += ">";
    log.deepest = std::max(log.deepest, ++log.open);
  };
  handler.end = [](void* context, std::string_view element) {
    auto& log = *static_cast<Log*>(context);
    log.events += "</" + std::string(element) + ">";
    --log.open;
  };
  handler.text = [](void* context, std::string_view text) {
    static_cast<Log*>(context)->events += "[" + std::string(text) + "]";
  };
  app::ReadHtmlEvents(html, handler);
  if (log_out != nullptr) *log_out = log;
  return log.events;
}

TEST(HtmlEvents, TagsAttributesAndText) {
  const struct {
    const char* html;
    const char* events;
  } cases[] = {
      // Names in lower case, values as written; quotes of either kind or none, in any order.
      {"<DIV Class=\"Res A\" id=b data-x='1 \"2\"'>x</DIV>", "<div class=\"Res A\" id=\"b\" data-x=\"1 \"2\"\">[x]</div>"},
      {"<a href = x\ttarget=_blank checked>", "<a href=\"x\" target=\"_blank\" checked=\"\"></a>"},
      {"<a href=x HREF=y>", "<a href=\"x\"></a>"},  // the first of two equal names counts
      {"<a href=x/>y</a>", "<a href=\"x/\">[y]</a>"},  // a bare value takes its slash
      // A "<" that begins no markup is text, and the text stays one piece.
      {"<p>a < b && c<3</p>", "<p>[a < b && c<3]</p>"},
      // Comments, doctypes and processing instructions say nothing.
      {"<!DOCTYPE html><!-- <div> -- --><?xml version='1.0'?>t", "[t]"},
      {"<!-->a<!--->b<!-- x --!>c<!-- never closed <div>", "[a][b][c]"},
      {"</>x</ 1>y", "[x][y]"},
      // Void elements end at once; a self-closing slash on any other element is ignored.
      {"<br/><img src=a><input type=hidden><hr>", "<br></br><img src=\"a\"></img><input type=\"hidden\"></input><hr></hr>"},
      {"<div/>x</div>", "<div>[x]</div>"},
      // Script and style contents are not text and hide no markup; title keeps its text.
      {"<script>if (a<b) w(\"</div>\")</script >x", "<script></script>[x]"},
      {"<STYLE>b{}</style><b>y</b>", "<style></style><b>[y]</b>"},
      {"<title>A &amp; <b>B</b></title>", "<title>[A & <b>B</b>]</title>"},
      {"<script>never closed <div>", "<script></script>"},
      // Every start gets its end: an end tag closes what was left open inside it, a stray
      // end tag is ignored, and what is open at the end of the page ends there.
      {"<div><span>x</div>y</span>", "<div><span>[x]</span></div>[y]"},
      {"</p><ul><li>a<li>b</ul>", "<ul><li>[a]<li>[b]</li></li></ul>"},
      {"<div><p>x", "<div><p>[x]</p></div>"},
      // A tag cut by the end of the page is dropped.
      {"<div>x<a class=\"y", "<div>[x]</div>"},
      {"<div>x<a", "<div>[x]</div>"},
      {"<div>x</div", "<div>[x]</div>"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadAsLog(c.html), c.events) << c.html;
}

TEST(HtmlEvents, CharacterReferences) {
  const struct {
    const char* raw;
    bool inAttribute;
    const char* decoded;
  } cases[] = {
      {"caf&eacute; caf&#233; caf&#xE9; caf&#XE9", false, "caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9"},
      {"a &hellip; &mdash;&nbsp;&lt;&gt;&quot;&apos;", false, "a \xE2\x80\xA6 \xE2\x80\x94\xC2\xA0<>\"'"},
      // 128-159 are read as Windows-1252; nothing that is no character gets through.
      {"&#150;&#128;&#0;&#xD800;&#1114112;&#99999999999;", false,
       "\xE2\x80\x93\xE2\x82\xAC\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // What is no reference stays as written.
      {"Tom & Jerry &; &# &#x; &nosuchname; &", false, "Tom & Jerry &; &# &#x; &nosuchname; &"},
      // Old Latin-1 names may lack their ";", except before "=" in an attribute value.
      {"&copy 2026 &amp", false, "\xC2\xA9 2026 &"},
      {"?a=1&copy=2&amp;b=&lt;&lang=pt", true, "?a=1&copy=2&b=<&lang=pt"},
      {"&hellip", false, "&hellip"},  // a newer name needs its ";"
  };
  for (const auto& c : cases) {
    std::string out;
    app::AppendHtmlDecoded(out, c.raw, c.inAttribute);
    EXPECT_EQ(out, c.decoded) << c.raw;
  }
  EXPECT_EQ(ReadAsLog("<a title='&lt;b&gt;' href=\"?x=1&amp;y=2\">&eacute;</a>"),
            "<a title=\"<b>\" href=\"?x=1&y=2\">[\xC3\xA9]</a>");
}

TEST(HtmlEvents, BoundedOnHugeTagsAndNesting) {
  // A tag with a hundred thousand attributes keeps the first ones only (and reads in linear
  // time: keeping them all, each checked against the others, would not end).
  std::string tag = "<a";
  for (int n = 0; n < 100000; ++n) tag += " x" + std::to_string(n % 500) + "=" + std::to_string(n);
  Log log;
  ReadAsLog(tag + ">", &log);
  EXPECT_EQ(log.events.rfind("<a x0=\"0\" x1=\"1\"", 0), 0u);
  EXPECT_NE(log.events.find(" x255=\"255\">"), std::string::npos);
  EXPECT_EQ(log.events.find("x256="), std::string::npos);

  std::string html;
  for (int n = 0; n < 5000; ++n) html += "<div>";
  html += "deep";
  for (int n = 0; n < 7000; ++n) html += "</div>";
  ReadAsLog(html, &log);
  EXPECT_EQ(log.open, 0);
  EXPECT_GE(log.deepest, 100);
  EXPECT_LE(log.deepest, 1000);
  EXPECT_NE(log.events.find("[deep]"), std::string::npos);
}

}  // namespace
