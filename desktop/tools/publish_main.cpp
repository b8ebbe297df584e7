// corvane-publish: makes signed release archives and their manifests.
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "release_source/names.h"
#include "tools/publish.h"

namespace {

// Exit status 2 marks a wrong command line, while 1 is used for work that failed.
int Usage() {
  std::fprintf(stderr,
               "usage:\n"
               "  corvane-publish keygen SECRET_KEY_FILE PUBLIC_KEY_FILE\n"
               "  corvane-publish pack --key SECRET_KEY_FILE --version X.Y.Z --server URL\n"
               "                       [--target TARGET] [--notes TEXT] [--date RFC3339] FOLDER OUT_DIR\n");
  return 2;
}

std::string NowRfc3339() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  // The Z is literal text, correct only because gmtime_r gives UTC. The result takes 20 characters
  // and a terminating zero.
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace corvane;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();

  if (args[0] == "keygen") {
    if (args.size() != 3) return Usage();
    auto keys = publish::GenerateKeyPair();
    if (auto st = publish::WriteKeyPair(keys, args[1], args[2]); !st) {
      std::fprintf(stderr, "corvane-publish: %s\n", st.error().Message().c_str());
      return 1;
    }
    std::printf("%s\n", keys.public_key.c_str());
    return 0;
  }

  if (args[0] != "pack") return Usage();
  std::map<std::string, std::string> flags;
  std::vector<std::string> rest;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // A flag takes the next argument whatever it looks like, so --notes --x stores the text --x; a
    // flag at the very end has no value and is a usage error. Flags and folders may be mixed, and
    // a repeated flag keeps its last value.
    if (args[i].rfind("--", 0) == 0) {
      if (i + 1 >= args.size()) return Usage();
      flags[args[i].substr(2)] = args[i + 1];
      ++i;
    } else {
      rest.push_back(args[i]);
    }
  }
  // Tested with count because operator[] would create a missing entry. An absent --notes relies on
  // just that below and becomes an empty string.
  if (rest.size() != 2 || !flags.count("key") || !flags.count("version") || !flags.count("server")) return Usage();
  auto key = publish::ReadSecretKey(flags["key"]);
  if (!key) {
    std::fprintf(stderr, "corvane-publish: %s\n", key.error().Message().c_str());
    return 1;
  }
  publish::ReleaseInfo info;
  info.version = flags["version"];
  info.server = flags["server"];
  // Without --target the release is named for the platform this tool was built for.
  info.target = flags.count("target") ? flags["target"] : release::NamesFor(release::kBuildPlatform).target;
  info.notes = flags["notes"];
  info.date = flags.count("date") ? flags["date"] : NowRfc3339();
  auto out = publish::Publish(rest[0], rest[1], *key, info);
  if (!out) {
    std::fprintf(stderr, "corvane-publish: %s\n", out.error().Message().c_str());
    return 1;
  }
  std::printf("%s\n%s\n", out->archive.c_str(), out->manifest.c_str());
  return 0;
}
