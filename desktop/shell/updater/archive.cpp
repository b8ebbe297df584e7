/*
 * Reads a gzip-compressed tar in two passes: ScanArchive checks the headers and returns a plan,
 * and ExtractArchive reads the file again and writes only entries whose names are in that plan.
 * Both passes run names through CleanEntryName, so the cleaned name is the key that ties them
 * together. Scan ends with CheckLinks, which needs the complete list because a link may point at
 * something listed later. Callers must scan first and extract the same file; on an error, entries
 * already written stay in the destination.
 */
#include "shell/updater/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace corvane::updater {
namespace {

using Archive = std::unique_ptr<struct archive, int (*)(struct archive*)>;

Error Invalid(const std::string& why) { return Error::New("invalid release archive: " + why); }

// Keeps empty parts: "a//b/" gives "a", "", "b", "", and an empty path gives one empty part.
// Callers must skip those unless the path is already clean.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    out.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

Archive OpenReader() {
  Archive a(archive_read_new(), archive_read_free);
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  return a;
}

Result<std::vector<ArchiveEntry>> Scan(struct archive* a) {
  std::vector<ArchiveEntry> entries;
  std::map<std::string, std::size_t> seen;
  std::uint64_t total = 0;
  struct archive_entry* e = nullptr;
  for (;;) {
    int r = archive_read_next_header(a, &e);
    if (r == ARCHIVE_EOF) break;
    // A warning still leaves a usable header, so only harder failures stop the scan.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return Invalid("unreadable");
    // libarchive also accepts an uncompressed tar without being asked to, so the filter in use has
    // to be checked.
    if (archive_filter_code(a, 0) != ARCHIVE_FILTER_GZIP) return Invalid("not gzip-compressed");
    const char* raw = archive_entry_pathname(e);
    if (!raw) return Invalid("entry without a name");
    auto name = CleanEntryName(raw);
    if (!name) return Invalid("entry name outside the tree");
    // A hard link names its target in a field that neither the plan nor CheckLinks covers.
    if (archive_entry_hardlink(e)) return Invalid("hard link");

    ArchiveEntry entry;
    entry.name = *name;
    // Drops the set-user-ID, set-group-ID and sticky bits: 04755 becomes 0755.
    entry.mode = archive_entry_perm(e) & 0777;
    switch (archive_entry_filetype(e)) {
      case AE_IFREG: {
        entry.kind = ArchiveEntry::Kind::kFile;
        if (archive_entry_size(e) < 0) return Invalid("negative size");
        entry.size = archive_entry_size(e);
        total += static_cast<std::uint64_t>(entry.size);
        // Checked after each addition: the earlier total is within the limit and a size fits in 63
        // bits, so the unsigned sum cannot wrap.
        if (total > kMaxUnpackedBytes) return Invalid("too large");
        break;
      }
      case AE_IFDIR: entry.kind = ArchiveEntry::Kind::kDir; break;
      case AE_IFLNK: {
        entry.kind = ArchiveEntry::Kind::kLink;
        const char* target = archive_entry_symlink(e);
        if (!target || !*target) return Invalid("link without a target");
        entry.link = target;
        break;
      }
      default: return Invalid("unsupported entry kind");
    }
    if (auto it = seen.find(entry.name); it != seen.end()) {
      // A folder may be listed twice; anything else would overwrite.
      if (entry.kind != ArchiveEntry::Kind::kDir || entries[it->second].kind != ArchiveEntry::Kind::kDir) {
        return Invalid("duplicate entry");
      }
      // The first listing stays in the plan, so its mode is the one ExtractArchive applies.
      continue;
    }
    // An index stays right while the vector grows; a pointer into it would not.
    seen.emplace(entry.name, entries.size());
    entries.push_back(std::move(entry));
    // Running through the body here makes an archive that was cut off fail the scan, before
    // anything is written.
    if (archive_read_data_skip(a) != ARCHIVE_OK) return Invalid("truncated");
  }
  if (entries.empty()) return Invalid("no entries");
  // Nothing may live under a file or a link.
  for (const auto& en : entries) {
    // For "a/b/c" this looks up "a", then "a/b". A parent that is not listed is accepted, and
    // checking after the loop makes the order of entries irrelevant.
    for (auto slash = en.name.find('/'); slash != std::string::npos; slash = en.name.find('/', slash + 1)) {
      auto it = seen.find(en.name.substr(0, slash));
      if (it != seen.end() && entries[it->second].kind != ArchiveEntry::Kind::kDir) {
        return Invalid("entry below a file or link");
      }
    }
  }
  if (auto st = CheckLinks(entries); !st) return st.error();
  return entries;
}

}  // namespace

std::optional<std::string> CleanEntryName(std::string_view name) {
  if (name.empty() || name.front() == '/') return std::nullopt;
  std::vector<std::string> stack;
  // The stack holds the path so far: "a/./b/../c" becomes "a/c", while "a/../../b" fails at the
  // second ".." because nothing is left to pop.
  for (auto& part : Components(name)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (stack.empty()) return std::nullopt;
      stack.pop_back();
      continue;
    }
    stack.push_back(std::move(part));
  }
  if (stack.empty()) return std::nullopt;
  return Join(stack);
}

Status CheckLinks(const std::vector<ArchiveEntry>& entries) {
  std::map<std::string, const ArchiveEntry*> tree;
  for (const auto& e : entries) tree.emplace(e.name, &e);

  for (const auto& link : entries) {
    if (link.kind != ArchiveEntry::Kind::kLink) continue;
    // Walk the target as the system would, link by link, from the link's folder.
    std::vector<std::string> cur = Components(link.name);
    cur.pop_back();
    std::deque<std::string> pending;
    auto push_target = [&](const std::string& target) -> bool {
      if (target.empty() || target.front() == '/') return false;
      auto parts = Components(target);
      // The target goes in front of the parts still waiting. With a link "cur" to "v2", walking
      // "cur/lib" leaves "v2", "lib" to do.
      pending.insert(pending.begin(), parts.begin(), parts.end());
      return true;
    };
    if (!push_target(link.link)) return Invalid("link leads outside");
    int hops = 0;
    while (!pending.empty()) {
      std::string part = std::move(pending.front());
      pending.pop_front();
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        // A link "bin/run" to "../lib/x" starts in "bin", steps up to the root and ends at
        // "lib/x". The same target on a top-level link finds cur empty and is refused.
        if (cur.empty()) return Invalid("link leads outside");
        cur.pop_back();
        continue;
      }
      cur.push_back(part);
      // A path the archive does not list is walked as a plain name, so a dangling link passes as
      // long as it stays inside.
      auto it = tree.find(Join(cur));
      if (it != tree.end() && it->second->kind == ArchiveEntry::Kind::kLink) {
        // Two links pointing at each other would refill pending forever; the 41st link followed
        // from one starting link ends the walk.
        if (++hops > 40) return Invalid("link loop");
        // The link's own name gives way to its target, which is relative to the folder holding the
        // link.
        cur.pop_back();
        if (!push_target(it->second->link)) return Invalid("link leads outside");
      }
    }
  }
  return {};
}

Result<std::vector<ArchiveEntry>> ScanArchive(const std::filesystem::path& file) {
  Archive a = OpenReader();
  if (archive_read_open_filename(a.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK) return Invalid("unreadable");
  return Scan(a.get());
}

Result<std::vector<ArchiveEntry>> ScanArchive(const void* data, std::size_t size) {
  Archive a = OpenReader();
  if (archive_read_open_memory(a.get(), data, size) != ARCHIVE_OK) return Invalid("unreadable");
  return Scan(a.get());
}

Status ExtractArchive(const std::filesystem::path& file, const std::vector<ArchiveEntry>& plan,
                      const std::filesystem::path& dest) {
  Archive in = OpenReader();
  if (archive_read_open_filename(in.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK) return Invalid("unreadable");
  Archive out(archive_write_disk_new(), archive_write_free);
  // The two SECURE flags make libarchive itself refuse to write through a link on disk or along a
  // path with "..", in addition to the scan.
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  // Names are clean and relative; the prefix is resolved so that the
  // no-links-on-the-way rule only ever judges the archive's own entries.
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::canonical(dest, ec);
  if (ec) return Error::New("cannot unpack: " + ec.message());
  std::map<std::string, const ArchiveEntry*> planned;
  for (const auto& p : plan) planned.emplace(p.name, &p);

  struct archive_entry* e = nullptr;
  for (;;) {
    int r = archive_read_next_header(in.get(), &e);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return Invalid("unreadable");
    auto name = CleanEntryName(archive_entry_pathname(e) ? archive_entry_pathname(e) : "");
    auto it = name ? planned.find(*name) : planned.end();
    if (it == planned.end()) return Invalid("archive changed while unpacking");
    const ArchiveEntry& p = *it->second;
    archive_entry_set_pathname(e, (root / p.name).c_str());
    unsigned type = p.kind == ArchiveEntry::Kind::kDir ? AE_IFDIR : p.kind == ArchiveEntry::Kind::kLink ? AE_IFLNK : AE_IFREG;
    // The owner keeps full access to folders: one packed as 0555 becomes 0755, so its contents can
    // still be moved or deleted later.
    unsigned mode = p.kind == ArchiveEntry::Kind::kDir ? (p.mode | 0700) : p.mode;
    // Type and permissions come from the plan, so mode bits that Scan masked off do not return
    // with the second reading.
    archive_entry_set_mode(e, type | mode);
    if (archive_write_header(out.get(), e) != ARCHIVE_OK) {
      return Error::New(std::string("cannot unpack: ") + archive_error_string(out.get()));
    }
    if (p.kind == ArchiveEntry::Kind::kFile) {
      const void* buf;
      size_t len;
      la_int64_t off;
      for (;;) {
        int rr = archive_read_data_block(in.get(), &buf, &len, &off);
        if (rr == ARCHIVE_EOF) break;
        if (rr != ARCHIVE_OK) return Invalid("truncated");
        // Each block carries its own offset, so the data after a hole in a sparse file lands in
        // the right place.
        if (archive_write_data_block(out.get(), buf, len, off) != ARCHIVE_OK) {
          return Error::New(std::string("cannot unpack: ") + archive_error_string(out.get()));
        }
      }
    }
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK) {
      return Error::New(std::string("cannot unpack: ") + archive_error_string(out.get()));
    }
  }
  // Closing applies folder permissions and times, which libarchive holds back until the contents
  // are in place. Leaving it to archive_write_free would hide a failure.
  if (archive_write_close(out.get()) != ARCHIVE_OK) return Error::New("cannot unpack: finishing folders failed");
  return {};
}

}  // namespace corvane::updater
