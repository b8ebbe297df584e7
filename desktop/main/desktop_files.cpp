/*
 * Copies an installation's desktop entry, icon and metainfo to the prefix's share folder.
 * RefreshDesktopFiles asks DesktopFilesFor for the wanted contents, compares each with the file in
 * place and writes only what differs, so a repeated run changes nothing. InstallPrefix decides
 * whether the folder has the expected layout; an empty prefix ends the work without an error.
 */
#include "main/desktop_files.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace corvane::app {

namespace fs = std::filesystem;

namespace {

Result<std::string> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return Error::New("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// One argument of an Exec key: quoted when it holds a reserved character,
// then escaped for the key file itself.
std::string ExecArgument(const std::string& arg) {
  bool quote = arg.empty() || arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
  std::string out;
  if (quote) out += '"';
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quote) out += '"';
  // The key file format undoes one level of backslashes before Exec is split into arguments, so
  // every backslash is doubled, including those just added. The path /opt/a$b becomes "/opt/a\$b"
  // and then "/opt/a\\$b", quotes included.
  std::string escaped;
  for (char c : out) {
    if (c == '\\') escaped += "\\\\";
    else escaped += c;
  }
  return escaped;
}

// For keys that hold a plain string: no quoting, but a raw newline would end the value and start
// another line.
std::string KeyFileString(const std::string& value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

Status WriteAtomically(const fs::path& target, const std::string& content) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return Error::New("cannot make " + target.parent_path().string());
  // The temporary file sits beside the target, so the rename stays on one file system and readers
  // see either the old file or the whole new one.
  fs::path tmp = target;
  tmp += ".new";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << content;
    // Flushing brings out a write error, such as a full disk, while the old target is still
    // untouched. The block then closes the file before the rename.
    if (!out.flush()) return Error::New("cannot write " + tmp.string());
  }
  fs::rename(tmp, target, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return Error::New("cannot write " + target.string());
  }
  return {};
}

}  // namespace

fs::path InstallPrefix(const fs::path& install_dir) {
  fs::path dir = install_dir.lexically_normal();
  // A trailing slash survives normalising as an empty file name; the parent is then the same
  // folder without it. Both .../lib/corvane/app and .../lib/corvane/app/ give the same prefix.
  if (dir.has_filename() == false) dir = dir.parent_path();
  if (dir.filename() != "app" || dir.parent_path().filename() != "corvane" ||
      dir.parent_path().parent_path().filename() != "lib") {
    return {};
  }
  return dir.parent_path().parent_path().parent_path();
}

std::string DesktopEntryFor(const std::string& entry_template, const fs::path& exe, const fs::path& icon) {
  std::istringstream in(entry_template);
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.starts_with("Exec=")) {
      // Keep the arguments after the program (field codes such as %U).
      std::string rest = line.substr(5);
      // The program is taken to end at the first space: "Exec=corvane %U" keeps " %U", and a line
      // without a space keeps nothing.
      auto space = rest.find(' ');
      line = "Exec=" + ExecArgument(exe.string()) + (space == std::string::npos ? "" : rest.substr(space));
    } else if (line.starts_with("TryExec=")) {
      line = "TryExec=" + KeyFileString(exe.string());
    } else if (line.starts_with("Icon=")) {
      line = "Icon=" + KeyFileString(icon.string());
    }
    out += line + "\n";
  }
  return out;
}

Result<std::vector<DesktopFile>> DesktopFilesFor(const fs::path& install_dir, const std::string& app_id,
                                                 const std::string& exe_name) {
  std::vector<DesktopFile> out;
  fs::path prefix = InstallPrefix(install_dir);
  if (prefix.empty()) return out;
  const fs::path icon = fs::path("share/icons/hicolor/scalable/apps") / (app_id + ".svg");
  const fs::path entry = fs::path("share/applications") / (app_id + ".desktop");
  const fs::path metainfo = fs::path("share/metainfo") / (app_id + ".metainfo.xml");
  std::error_code ec;
  for (const fs::path& rel : {entry, icon, metainfo}) {
    if (!fs::is_regular_file(install_dir / rel, ec)) continue;
    auto content = ReadFile(install_dir / rel);
    if (!content) return content.error();
    // Only the entry is rewritten. Its Icon names the file in the installation folder, not the
    // copy under the prefix.
    if (rel == entry) *content = DesktopEntryFor(*content, install_dir / exe_name, install_dir / icon);
    out.push_back({prefix / rel, std::move(*content)});
  }
  return out;
}

Result<int> RefreshDesktopFiles(const fs::path& install_dir, const std::string& app_id, const std::string& exe_name) {
  auto files = DesktopFilesFor(install_dir, app_id, exe_name);
  if (!files) return files.error();
  int written = 0;
  for (const DesktopFile& f : *files) {
    auto now = ReadFile(f.target);
    // A target that is missing or cannot be read counts as different and is written.
    if (now && *now == f.content) continue;
    // The first failure ends the run; files written before it stay.
    if (auto st = WriteAtomically(f.target, f.content); !st) return st.error();
    ++written;
  }
  return written;
}

}  // namespace corvane::app
