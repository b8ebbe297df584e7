/*
 * Checks how a window's placement is read from and saved to a JSON file, where that file lies, and
 * how a background colour is picked for a theme. Entries sit under a key, so several can share one
 * file, and saving one must leave the others alone. The save test works in a temporary folder of
 * its own; the path test changes environment variables and puts them back at the end.
 */
#include "shell/window_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "shell/background.h"

namespace corvane::shell {
namespace {

TEST(WindowState, ReadsTheEntryUnderItsKey) {
  auto s = ParseWindowState(R"({"other":{"width":1},"workspace":{"x":-20,"y":40,"width":1000,"height":700,"maximized":true}})",
                            "workspace");
  ASSERT_TRUE(s);
  // A negative x is a valid position and is kept, unlike a negative width, which the next test
  // expects to be refused.
  EXPECT_EQ(*s, (WindowState{true, -20, 40, 1000, 700, true}));

  // Only the size is required; without x and y the entry still counts but has no position.
  auto no_place = ParseWindowState(R"({"workspace":{"width":900,"height":600}})", "workspace");
  ASSERT_TRUE(no_place);
  EXPECT_FALSE(no_place->has_position);
  EXPECT_FALSE(no_place->maximized);
}

TEST(WindowState, UnusableEntriesAreIgnored) {
  // Width and height must both be present as whole JSON numbers above zero. The text "1000" and
  // 1000.5 are refused, and so is 99999999999, which does not fit in 32 bits.
  for (const char* text : {"", "not json", "[]", R"({"workspace":5})", R"({"elsewhere":{"width":9,"height":9}})",
                           R"({"workspace":{"width":0,"height":700}})", R"({"workspace":{"width":-5,"height":700}})",
                           R"({"workspace":{"width":1000}})", R"({"workspace":{"width":"1000","height":700}})",
                           R"({"workspace":{"width":1000.5,"height":700}})",
                           R"({"workspace":{"width":1000,"height":99999999999}})"}) {
    EXPECT_FALSE(ParseWindowState(text, "workspace")) << text;
  }
}

TEST(WindowState, SavingKeepsOtherEntriesAndReadsBack) {
  // The process id keeps runs at the same time apart. Ids come round again, so a leftover folder
  // is removed first.
  auto dir = std::filesystem::temp_directory_path() / ("corvane-state-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  auto path = (dir / "corvane" / "window-state.json").string();
  ASSERT_FALSE(LoadWindowState(path, "workspace"));

  std::filesystem::create_directories(dir / "corvane");
  std::ofstream(path) << R"({"other":{"width":10,"height":20}})";
  WindowState s{true, 100, 80, 1000, 700, false};
  ASSERT_TRUE(SaveWindowState(path, "workspace", s));
  EXPECT_EQ(LoadWindowState(path, "workspace"), s);
  // The save wrote only "workspace"; "other" must still read back with its old size.
  EXPECT_EQ(LoadWindowState(path, "other"), (WindowState{false, 0, 0, 10, 20, false}));

  // A damaged file is replaced rather than blocking the save.
  std::ofstream(path, std::ios::trunc) << "{broken";
  s.maximized = true;
  ASSERT_TRUE(SaveWindowState(path, "workspace", s));
  EXPECT_EQ(LoadWindowState(path, "workspace"), s);
  // A save may leave nothing beside the state file, so a temporary file used on the way has to be
  // gone.
  for (auto& entry : std::filesystem::directory_iterator(dir / "corvane")) {
    EXPECT_EQ(entry.path().filename(), "window-state.json") << "left behind: " << entry.path();
  }
  std::filesystem::remove_all(dir);
}

TEST(WindowState, PathFollowsXdgConfigHome) {
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  const char* old_home = std::getenv("HOME");
  // The values are copied before the first setenv, which may invalidate pointers from getenv.
  // Afterwards the old pointers serve only to tell whether a variable was set.
  std::string saved_xdg = old_xdg ? old_xdg : "", saved_home = old_home ? old_home : "";
  setenv("HOME", "/home/ops", 1);
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(WindowStatePath(), "/tmp/cfg/corvane/window-state.json");
  setenv("XDG_CONFIG_HOME", "relative/cfg", 1);  // not absolute: ignored
  EXPECT_EQ(WindowStatePath(), "/home/ops/.config/corvane/window-state.json");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(WindowStatePath(), "/home/ops/.config/corvane/window-state.json");
  // XDG_CONFIG_HOME is unset at this point, so it needs work only if it existed before; HOME still
  // holds the test value and must be restored or removed.
  if (old_xdg) setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1);
  if (old_home) setenv("HOME", saved_home.c_str(), 1);
  else unsetenv("HOME");
}

// The first colour belongs to the light theme and the second to the dark one, with spaces trimmed.
// A plain colour comes back unchanged.
TEST(Background, PicksTheHalfForTheTheme) {
  EXPECT_EQ(PickBackground("light-dark(#f9f9fa, #121212)", Theme::kLight), "#f9f9fa");
  EXPECT_EQ(PickBackground("light-dark(#f9f9fa, #121212)", Theme::kDark), "#121212");
  EXPECT_EQ(PickBackground(" light-dark( #fff ,#000 ) ", Theme::kDark), "#000");
  EXPECT_EQ(PickBackground("#336699", Theme::kDark), "#336699");
}

}  // namespace
}  // namespace corvane::shell
