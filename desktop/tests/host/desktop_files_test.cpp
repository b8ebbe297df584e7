/*
 * Tests the desktop files of a per-user installation: finding the prefix from the application
 * folder, rewriting the desktop entry, and copying entry, icon and metainfo into the prefix. The
 * first two are checked on fixed strings. The refresh runs on a real temporary tree, where its
 * return value must equal the number of files it wrote.
 */
#include "main/desktop_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvane::app {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& text) {
  // An ofstream does not create missing folders; without this the write would fail silently.
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

TEST(DesktopFiles, OnlyThePerUserLayoutHasAPrefix) {
  for (auto [dir, prefix] : std::vector<std::pair<std::string, std::string>>{
           {"/home/u/.local/lib/corvane/app", "/home/u/.local"},
           {"/home/u/.local/lib/corvane/app/", "/home/u/.local"},
           {"/opt/corvane", ""},
           {"/usr/local/bin", ""},
           {"/home/u/build/bin", ""},
           {"/x/lib/other/app", ""}}) {
    // The folder must end in lib/corvane/app, with or without a trailing slash. "/x/lib/other/app"
    // has the right depth but the wrong name, so its prefix is empty.
    EXPECT_EQ(InstallPrefix(dir).string(), prefix) << dir;
  }
}

// The command and icon are replaced while arguments such as %U stay. In the last case quoting puts
// one backslash before the dollar sign and the key file's escaping doubles it; the C++ literal
// needs four to spell those two.
TEST(DesktopFiles, EntryPointsIntoTheInstallationFolder) {
  const std::string tmpl = "[Desktop Entry]\nName=Corvane\nExec=corvane %U\nIcon=dev.corvane.Desktop\nTerminal=false\n";
  EXPECT_EQ(DesktopEntryFor(tmpl, "/home/u/.local/lib/corvane/app/corvane", "/home/u/i.svg"),
            "[Desktop Entry]\nName=Corvane\nExec=/home/u/.local/lib/corvane/app/corvane %U\nIcon=/home/u/i.svg\n"
            "Terminal=false\n");
  // A home with a space or a dollar sign: quoted for Exec, then escaped for the key file.
  EXPECT_EQ(DesktopEntryFor("Exec=corvane\n", "/home/a b/$x/corvane", "i"), "Exec=\"/home/a b/\\\\$x/corvane\"\n");
}

TEST(DesktopFiles, RefreshWritesWhatDiffersAndOnlyThat) {
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/corvane-desktop-files-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path prefix(tmpl);
  const fs::path app = prefix / "lib/corvane/app";
  const std::string id = "dev.corvane.Desktop";
  Write(app / "corvane", "exe");
  Write(app / "share/applications" / (id + ".desktop"), "[Desktop Entry]\nExec=corvane\nIcon=" + id + "\n");
  Write(app / "share/icons/hicolor/scalable/apps" / (id + ".svg"), "<svg/>");

  auto first = RefreshDesktopFiles(app, id, "corvane");
  ASSERT_TRUE(first.ok()) << first.error().Message();
  EXPECT_EQ(*first, 2);  // no metainfo in this folder: left out
  const fs::path entry = prefix / "share/applications" / (id + ".desktop");
  EXPECT_EQ(Read(entry), "[Desktop Entry]\nExec=" + (app / "corvane").string() + "\nIcon=" +
                             (app / "share/icons/hicolor/scalable/apps" / (id + ".svg")).string() + "\n");
  EXPECT_EQ(Read(prefix / "share/icons/hicolor/scalable/apps" / (id + ".svg")), "<svg/>");
  EXPECT_FALSE(fs::exists(prefix / "share/metainfo"));
  // Nothing has changed since the first run, so no file may be written again.
  EXPECT_EQ(*RefreshDesktopFiles(app, id, "corvane"), 0);

  // An update brought a new icon and the metainfo.
  Write(app / "share/icons/hicolor/scalable/apps" / (id + ".svg"), "<svg version='2'/>");
  Write(app / "share/metainfo" / (id + ".metainfo.xml"), "<component/>");
  // The icon differs and the metainfo is new, which makes two; the unchanged entry is not counted.
  EXPECT_EQ(*RefreshDesktopFiles(app, id, "corvane"), 2);
  EXPECT_EQ(Read(prefix / "share/metainfo" / (id + ".metainfo.xml")), "<component/>");

  EXPECT_EQ(*RefreshDesktopFiles("/opt/corvane", id, "corvane"), 0);  // not ours to write
  fs::remove_all(prefix);
}

}  // namespace
}  // namespace corvane::app
