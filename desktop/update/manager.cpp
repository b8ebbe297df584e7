/*
 * Runs update checks, downloads and the final restart for the shell. Command maps an action onto
 * the current phase and may start a task; the task does its network and file work without the
 * lock, then takes it to publish the next phase. The usual path is checking, available,
 * downloading, verifying, ready. From ready, install asks the shell to quit, and
 * RelaunchIfRequested then replaces the process with the new executable. One task runs at a time,
 * because the phase admits a new one only after the last has published its end.
 */
#include "update/manager.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "update/options.h"
#include "update/release_settings.h"

namespace corvane::update {
namespace fs = std::filesystem;
namespace {

const Error kNoMatchingUpdate = Error::New("no matching update on remaining sources");

// Phases from which a check may start. "ready" is left out, so a finished install is not
// overwritten by a new check while it waits for the restart.
bool Idle(const std::string& phase) {
  return phase.empty() || phase == "available" || phase == "current" || phase == "failed" || phase == "disabled" ||
         phase == "cancelled";
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

std::string ToJson(const UpdateState& s) {
  nlohmann::ordered_json j;
  j["phase"] = s.phase;
  j["version"] = s.version;
  j["notes"] = s.notes;
  j["received"] = s.received;
  j["total"] = s.total;
  return j.dump();
}

ManagerOptions DefaultOptions() {
  release::SourceOptions src;
  src.bases = {settings::kPrimary, settings::kMirror, settings::kServer};
  std::string key = settings::kUpdateKey;
  fs::path install_dir = updater::ExecutableDir();
  if constexpr (settings::kTestBuild) {
    // Only test builds take their release places from the environment.
    if (std::string bases = Env("CORVANE_TEST_RELEASE_BASES"); !bases.empty()) {
      // For "p,m,s" the commas are at 1 and 3, giving p, m and s. Without a first comma the second
      // search starts at npos and finds nothing, whereas npos + 1 would wrap to 0. Fewer than two
      // commas leave the built-in places in force.
      auto a = bases.find(','), b = bases.find(',', a == std::string::npos ? a : a + 1);
      if (a != std::string::npos && b != std::string::npos) {
        src.bases = {bases.substr(0, a), bases.substr(a + 1, b - a - 1), bases.substr(b + 1)};
      }
    }
    if (std::string k = Env("CORVANE_TEST_UPDATE_KEY"); !k.empty()) key = k;
    if (std::string ca = Env("CORVANE_TEST_CA_FILE"); !ca.empty()) src.http.ca_file = ca;
    if (std::string dir = Env("CORVANE_TEST_INSTALL_DIR"); !dir.empty()) install_dir = dir;
  }

  ManagerOptions opt;
  // CheckTask calls this once per check, so each check begins with a new source.
  opt.make_source = [src] { return std::make_shared<release::Source>(src); };
  std::error_code ec;
  // Read now, because on Linux this link follows a renamed file, or gains a deleted mark, once the
  // running executable has been replaced. The relaunch needs the original path and working folder.
  opt.exe_path = fs::read_symlink("/proc/self/exe", ec);
  opt.work_dir = fs::current_path(ec);
  updater::UpdaterOptions u;
  u.install_dir = install_dir;
  u.running_version = settings::kVersion;
  u.update_key = key;
  u.exe_name = opt.exe_path.filename().string();
  opt.updater = std::make_shared<updater::Updater>(u);
  return opt;
}

struct Manager::Impl {
  std::function<void()> quit;
  ManagerOptions opt;

  std::mutex mu;  // guards everything below; never held across network or file work
  UpdateState state;
  std::optional<updater::Release> release;
  std::shared_ptr<release::Source> source;
  Context::CancelFn cancel;
  bool relaunch = false;
  // Declared last: joined first on destruction, while the rest still lives.
  std::jthread task;

  // Called with mu held. The time limit covers the whole check, further places included, whereas
  // StartDownload sets none.
  void StartCheck() {
    auto [ctx, cancel_fn] = Context::WithTimeout(Context::Background(), opt.check_limit);
    state = UpdateState{"checking", "", "", 0, 0};
    release.reset();
    cancel = cancel_fn;
    // A new task is accepted only once the previous one has published its
    // end, so this join waits for nothing but its return.
    task = std::jthread([this, ctx = ctx, cancel_fn = cancel_fn] { CheckTask(ctx, cancel_fn); });
  }

  void StartDownload() {
    auto [ctx, cancel_fn] = Context::WithCancel(Context::Background());
    cancel = cancel_fn;
    state.phase = "downloading";
    // The task gets its own copies of the release and the source pointer, so it need not read the
    // guarded members.
    task = std::jthread([this, ctx = ctx, cancel_fn = cancel_fn, rel = *release, src = source] {
      InstallTask(ctx, cancel_fn, rel, src);
    });
  }

  void CheckTask(const Context& ctx, const Context::CancelFn& done) {
    std::shared_ptr<release::Source> src = opt.make_source();
    opt.updater->SetSource(src);
    auto found = opt.updater->Check(ctx);
    // A place that offers the running version does not end the search.
    while (found.ok() && !found->has_value() && src->HasBases() && !ctx.Done()) {
      auto again = opt.updater->Check(ctx);
      // A later place that fails does not spoil the earlier answer: found still says there is
      // nothing newer, and the phase becomes "current".
      if (!again.ok()) break;
      found = std::move(again);
    }
    {
      std::lock_guard lock(mu);
      // A cancel during the check wins even over a release just found. Running out of time leaves
      // the phase at "checking", so it is not reported as cancelled.
      if (state.phase == "cancelling") {
        state.phase = "cancelled";
      } else if (!found.ok()) {
        state.phase = Is(found.error(), updater::kNotEnabled) ? "disabled" : "failed";
      } else if (found->has_value()) {
        release = **found;
        source = src;
        state = UpdateState{"available", release->version, release->notes, 0, 0};
      } else {
        state.phase = "current";
      }
    }
    done();
  }

  void InstallTask(const Context& ctx, const Context::CancelFn& done, updater::Release rel,
                   std::shared_ptr<release::Source> src) {
    auto progress = [this](std::int64_t received, std::int64_t total) {
      std::lock_guard lock(mu);
      // Late reports must not overwrite "cancelling", nor undo "verifying" once the full size has
      // been reached.
      if (state.phase != "downloading") return;
      state.received = received;
      state.total = total;
      if (total > 0 && received >= total) state.phase = "verifying";
    };
    opt.updater->SetSource(src);
    Status st = opt.updater->Install(ctx, rel, progress);
    // An interrupted download goes on with the remaining places, for this version only.
    while (!st.ok() && Is(st.error(), release::kInterrupted) && !ctx.Done() && src->HasBases()) {
      // Sets the shown progress back for the next place; a total of zero keeps this reset from
      // counting as complete.
      progress(0, 0);
      src->RequireVersion(rel.version);
      auto again = opt.updater->Check(ctx);
      if (!again.ok() || !again->has_value()) {
        st = kNoMatchingUpdate;
        break;
      }
      rel = **again;
      st = opt.updater->Install(ctx, rel, progress);
    }
    {
      std::lock_guard lock(mu);
      // Success is tested first, so an install that finished despite a late cancel still becomes
      // "ready".
      if (st.ok()) {
        state.phase = "ready";
      } else if (ctx.Done()) {
        state.phase = "cancelled";
      } else {
        state.phase = "failed";
      }
    }
    done();
  }
};

Manager::Manager(std::function<void()> quit) : Manager(std::move(quit), DefaultOptions()) {}

Manager::Manager(std::function<void()> quit, ManagerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->quit = std::move(quit);
  impl_->opt = std::move(options);
  if (!impl_->opt.exec) {
    impl_->opt.exec = [](const fs::path& exe, char** argv) { ::execv(exe.c_str(), argv); };
  }
  // A swap that a crash interrupted is finished or undone before anything else.
  if (impl_->opt.updater) (void)impl_->opt.updater->Recover();
}

Manager::~Manager() {
  {
    std::lock_guard lock(impl_->mu);
    if (impl_->cancel) impl_->cancel();
  }
  // Joined without the lock, which the task still needs to publish its end.
  if (impl_->task.joinable()) impl_->task.join();
}

// An action that is unknown or does not fit the phase changes nothing and just returns the state.
// Cancel only marks "cancelling" and signals the context; the task itself publishes how it ended.
// Once "verifying" has begun, cancel has no effect.
UpdateState Manager::Command(std::string_view action) {
  bool quit = false;
  UpdateState out;
  {
    std::lock_guard lock(impl_->mu);
    const std::string& phase = impl_->state.phase;
    if (action == "check") {
      if (Idle(phase) && impl_->opt.updater && impl_->opt.make_source) impl_->StartCheck();
    } else if (action == "download") {
      if (phase == "available" && impl_->release && impl_->source) impl_->StartDownload();
    } else if (action == "cancel") {
      if (phase == "checking" || phase == "downloading") {
        impl_->state.phase = "cancelling";
        if (impl_->cancel) impl_->cancel();
      }
    } else if (action == "install") {
      if (phase == "ready" && !impl_->relaunch) {
        // Stays set, so a repeated install does not call quit twice.
        impl_->relaunch = true;
        quit = true;
      }
    }
    out = impl_->state;
  }
  // Outside the lock: the shell may call back into us while ending its loop.
  if (quit && impl_->quit) impl_->quit();
  return out;
}

void Manager::RelaunchIfRequested(int argc, char** argv) {
  {
    std::lock_guard lock(impl_->mu);
    if (!impl_->relaunch) return;
  }
  (void)argc;  // argv is null-terminated after argc entries
  if (impl_->task.joinable()) impl_->task.join();
  if (!impl_->opt.work_dir.empty()) (void)::chdir(impl_->opt.work_dir.c_str());
  // The default execv returns only on failure, in which case control goes back to the caller.
  impl_->opt.exec(impl_->opt.exe_path, argv);
}

}  // namespace corvane::update
