/*
 * Checks how a small in-memory page tree answers request paths. A fixture builds the tree from the
 * file table, and one parameterized test body runs three tables of cases through Serve: paths that
 * name a file, routes that fall back to the index page, and paths that must be refused. A case
 * gives a path and a status; type and body are compared only when filled in. Two plain tests cover
 * a tree without an index page and the mapping from file extension to content type.
 */
#include "shell/page_tree.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace corvane::shell {
namespace {

const unsigned char kIndex[] = "<!doctype html><div id=\"root\"></div>";
const unsigned char kJs[] = "console.log(1)";
const unsigned char kCss[] = "body{}";
const unsigned char kSvg[] = "<svg/>";
const unsigned char kFont[] = "wOF2";
const unsigned char kText[] = "spaced";

// The sizes leave out the NUL that a string literal adds, so "body{}" counts as 6 bytes, not 7.
// Names here have no leading slash, although the requests that reach them begin with one.
const PageFile kFiles[] = {
    {"index.html", kIndex, sizeof kIndex - 1},       {"assets/app.js", kJs, sizeof kJs - 1},
    {"assets/app.css", kCss, sizeof kCss - 1},       {"favicon.svg", kSvg, sizeof kSvg - 1},
    {"assets/plex.woff2", kFont, sizeof kFont - 1}, {"a b.txt", kText, sizeof kText - 1},
};

// Uses the stored length, so the body needs no terminator and a zero byte inside it would not cut
// the text short.
std::string Body(const PageResponse& r) { return {reinterpret_cast<const char*>(r.body.data()), r.body.size()}; }

struct Case {
  std::string path;
  int status;
  std::string type;  // empty: not checked
  std::string body;  // empty: not checked
};

// gtest finds this overload by argument-dependent lookup when it prints a parameter; without it a
// failing case would show up as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.path << "\" -> " << c.status; }

// Test names from the case's text: its index, then letters and digits with
// runs of anything else as one "_" (gtest allows nothing more).
std::string CaseName(std::size_t index, const std::string& text) {
  // The index keeps names unique when paths differ only in punctuation: "/../index.html" and
  // "/./index.html" both reduce to "_index_html".
  std::string out = std::to_string(index);
  // Starting inside a gap puts a "_" between the index and the first letter: "/a%20b.txt" at index
  // 6 becomes "6_a_20b_txt".
  bool gap = true;
  // The loop variable is unsigned because isalnum is undefined for negative values other than EOF,
  // which a plain char above 0x7F could be.
  for (unsigned char ch : text) {
    if (std::isalnum(ch)) {
      // The "_" is written only when another letter or digit arrives, so trailing punctuation adds
      // nothing: "/" at index 0 is just "0".
      if (gap) out += '_';
      out += static_cast<char>(ch);
      gap = false;
    } else {
      gap = true;
    }
  }
  return out;
}

class PageServing : public testing::TestWithParam<Case> {
 protected:
  PageTree tree_{kFiles};
};

const std::string kHtml = "text/html; charset=utf-8";
// Reads up to the NUL that ends kIndex, which gives the same bytes as the table entry whose size
// leaves the NUL out.
const std::string kIndexBody(reinterpret_cast<const char*>(kIndex));

TEST_P(PageServing, Serves) {
  const Case& c = GetParam();
  PageResponse r = Serve(tree_, c.path);
  EXPECT_EQ(r.status, c.status) << c.path;
  if (!c.type.empty()) {
    EXPECT_EQ(r.content_type, c.type) << c.path;
  }
  if (!c.body.empty()) {
    EXPECT_EQ(Body(r), c.body) << c.path;
  }
  // The 404 cases have an empty body field, so the check above skips them; this one makes sure a
  // refusal does not carry the index page.
  if (c.status == 404) {
    EXPECT_NE(Body(r), kIndexBody) << c.path;
  }
}

// The last three rows expect percent escapes to be decoded before the lookup ("%2E" is a dot) and
// repeated slashes to count as one.
INSTANTIATE_TEST_SUITE_P(
    Files, PageServing,
    testing::Values(Case{"/", 200, kHtml, kIndexBody}, Case{"/index.html", 200, kHtml, kIndexBody},
                    Case{"/assets/app.js", 200, "text/javascript; charset=utf-8", "console.log(1)"},
                    Case{"/assets/app.css", 200, "text/css; charset=utf-8", "body{}"},
                    Case{"/favicon.svg", 200, "image/svg+xml", "<svg/>"},
                    Case{"/assets/plex.woff2", 200, "font/woff2", "wOF2"},
                    Case{"/a%20b.txt", 200, "text/plain; charset=utf-8", "spaced"},
                    Case{"/assets/app%2Ejs", 200, "", "console.log(1)"},
                    Case{"//assets//app.js", 200, "", "console.log(1)"}),
    [](const auto& info) { return CaseName(info.index, info.param.path); });

// History routes load the page; anything with an extension must exist.
INSTANTIATE_TEST_SUITE_P(
    Fallback, PageServing,
    testing::Values(Case{"/connect", 200, kHtml, kIndexBody}, Case{"/status", 200, kHtml, kIndexBody},
                    Case{"/projects/prj_1", 200, kHtml, kIndexBody}, Case{"/assets", 200, kHtml, kIndexBody},
                    Case{"/assets/", 200, kHtml, kIndexBody}, Case{"/etc/passwd", 200, kHtml, kIndexBody},
                    Case{"//etc/passwd", 200, kHtml, kIndexBody}, Case{"/missing.js", 404, "", ""},
                    Case{"/assets/missing.css", 404, "", ""}, Case{"/v1.2", 404, "", ""},
                    Case{"/Index.html", 404, "", ""}),
    [](const auto& info) { return CaseName(info.index, info.param.path); });

// Nothing that could climb out of the tree is resolved at all.
INSTANTIATE_TEST_SUITE_P(
    Traversal, PageServing,
    testing::Values(Case{"/../index.html", 404, "", ""}, Case{"/assets/../index.html", 404, "", ""},
                    Case{"/..", 404, "", ""}, Case{"/./index.html", 404, "", ""},
                    Case{"/%2e%2e/", 404, "", ""}, Case{"/%2E%2E/etc/passwd", 404, "", ""},
                    Case{"/assets/%2e%2e/index.html", 404, "", ""}, Case{"/.%2e/index.html", 404, "", ""},
                    Case{"/assets%2fapp.js", 404, "", ""}, Case{"/%2F", 404, "", ""},
                    Case{"/%2Fetc%2Fpasswd", 404, "", ""}, Case{"/%5c..%5cindex.html", 404, "", ""},
                    Case{"/\\..\\index.html", 404, "", ""}, Case{"/assets\\app.js", 404, "", ""},
                    Case{"/%00.js", 404, "", ""}, Case{"/%zz", 404, "", ""}, Case{"/%2", 404, "", ""},
                    Case{"", 404, "", ""}, Case{"index.html", 404, "", ""},
                    Case{"C:/Windows/win.ini", 404, "", ""}),
    [](const auto& info) { return CaseName(info.index, info.param.path); });

// The fallback for routes needs index.html in the tree, so with only a script there "/connect" has
// nothing to fall back to.
TEST(PageServing, TreeWithoutIndexAnswersNotFound) {
  const PageFile only[] = {{"assets/app.js", kJs, sizeof kJs - 1}};
  EXPECT_EQ(Serve(PageTree(only), "/connect").status, 404);
}

TEST(ContentType, ByExtension) {
  // The extension is matched without regard to case and taken from the last path component, so the
  // dot in "dir.v2/file" does not count. An unknown or absent extension gives the generic binary
  // type.
  const std::pair<const char*, const char*> table[] = {
      {"x.HTML", "text/html; charset=utf-8"}, {"a/b.mjs", "text/javascript; charset=utf-8"},
      {"m.json", "application/json"},         {"p.png", "image/png"},
      {"f.woff", "font/woff"},                {"w.wasm", "application/wasm"},
      {"noext", "application/octet-stream"},  {"a.unknown", "application/octet-stream"},
      {"dir.v2/file", "application/octet-stream"},
  };
  for (auto [path, type] : table) EXPECT_EQ(ContentTypeFor(path), type) << path;
}

}  // namespace
}  // namespace corvane::shell
