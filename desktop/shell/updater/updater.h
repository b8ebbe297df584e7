#pragma once
// The shell's updater: checks a source for a newer release, downloads it
// beside the installation folder while hashing it, verifies the Ed25519
// signature over the SHA-256 digest, unpacks and swaps the new tree in.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/http/context.h"
#include "shell/updater/source.h"

namespace corvane::updater {

inline const Error kNotEnabled = Error::New("updates are not enabled for this build");

inline constexpr std::size_t kMaxHandedManifest = 1 << 20;

// Present in an installation folder that a system package put there: the
// package manager updates it, the program never does.
inline constexpr const char* kPackageMarker = ".package-managed";

// A release on offer, as the handed manifest describes it.
struct Release {
  std::string version, url, signature, notes, date;
  std::int64_t size = 0;
};

using Progress = std::function<void(std::int64_t received, std::int64_t total)>;

struct UpdaterOptions {
  std::filesystem::path install_dir;  // the folder of the executable
  std::string running_version;
  std::string update_key;  // standard base64 of the 32-byte Ed25519 public key
  std::string exe_name;    // installed name of the running executable; never removed
  std::chrono::milliseconds progress_interval{100};
};

// The folder that holds the running executable.
std::filesystem::path ExecutableDir();

class Updater {
 public:
  explicit Updater(UpdaterOptions options);
  virtual ~Updater() = default;

  const UpdaterOptions& options() const { return opt_; }
  // False for a package-managed installation or one without a known folder.
  bool Enabled() const;
  virtual void SetSource(std::shared_ptr<Source> source);
  // A release newer than the running version, nothing, or an error
  // (kNotEnabled for a package-managed installation, or when no working
  // folder can be made beside the installation).
  virtual Result<std::optional<Release>> Check(const Context& ctx);
  virtual Status Install(const Context& ctx, const Release& release, const Progress& progress);
  // Finishes or undoes an interrupted swap from an earlier run.
  Status Recover() const;

 private:
  UpdaterOptions opt_;
  std::shared_ptr<Source> source_;
};

}  // namespace corvane::updater
