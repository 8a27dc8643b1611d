// "scan" on a real engine: the installed plug-ins of a home folder made for each test, examined by
// real worker processes; bundles that hang, crash, abort or chatter cost only themselves; one scan at
// a time; and the audio keeps flowing while a scan runs.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "adapter.h"
#include "engine_client.h"
#include "plist_fixture.h"
#include "scanner/scan_record.h"
#include "scratch_dir.h"

namespace velt {
namespace {

namespace fs = std::filesystem;
using client::EngineProcess;
using client::Json;
using client::Millis;
using testing::PlistFormat;
using testing::ScratchDir;

const fs::path kZam = fs::path(VELT_TRIXIE_ROOT) / "usr" / "lib";
const fs::path kTestPlugins = VELT_TEST_PLUGIN_DIR;

// A home folder with the plug-in folders a scan looks at under it.
class ScanHome {
 public:
  ScanHome() { fs::create_directories(root() / ".clap"); }
  const fs::path& root() const { return dir_.path(); }
  fs::path clap() const { return root() / ".clap"; }
  fs::path vst3() const { return root() / ".vst3"; }

  // Puts a link named `name` to `target` into `folder`.
  void link(const fs::path& folder, const std::string& name, const fs::path& target) const {
    fs::create_directories(folder);
    fs::create_symlink(target, folder / name);
  }

  // The environment of an engine that scans this home: HOME, no CLAP_PATH unless given. A short
  // budget (in waits of 100 ms) is for bundles of our own only: a real plug-in may take seconds to load
  // on a busy machine.
  std::vector<std::string> environment(const std::string& clap_path = "", int budget = 0) const {
    std::vector<std::string> entries = {"HOME=" + root().string(), "CLAP_PATH=" + clap_path,
                                        "VELT_SCAN_TEST_PID_FILE=" + (root() / "hung-pids").string()};
    if (budget > 0) entries.push_back("VELT_SCAN_WAIT_BUDGET=" + std::to_string(budget));
    return entries;
  }

 private:
  ScratchDir dir_{"velt-scan-home"};
};

std::optional<EngineProcess> started_engine(const std::vector<std::string>& environment,
                                           const std::string& program = client::default_engine_path()) {
  auto engine = EngineProcess::start(program, environment);
  if (!engine || !engine->wait_event("ready")) return std::nullopt;
  return std::move(*engine);
}

// Records of `plugins` whose path lies under one of `roots` (the machine's own folders may hold more).
Json under(const Json& plugins, const std::vector<fs::path>& roots) {
  Json kept = Json::array();
  for (const Json& plugin : plugins)
    for (const fs::path& root : roots)
      if (plugin.value("path", "").starts_with(root.string() + "/")) kept.push_back(plugin);
  return kept;
}

// Keeps a bundle's code loaded for the life of this process, so that the sanitizers can still name the
// module of what a real plug-in keeps allocated (Tools/lsan.supp leaves those out by module path).
void pin_module(const fs::path& bundle) {
  const fs::path code =
      fs::is_directory(bundle) ? bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so") : bundle;
  if (void* pin = dlopen(fs::canonical(code).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) dlclose(pin);
}

// What a worker reports for `path`, worked out here with the adapter itself.
Json adapter_records(const fs::path& path, const std::string& format) {
  pin_module(path);
  Json records = Json::array();
  auto adapter = mosk::make_adapter(path.string());
  if (!adapter) return records;
  const mosk::LoadStatus loaded = (*adapter)->load(path.string(), "");
  if (!loaded.ok && !(*adapter)->isMultiPlugin()) return records;
  for (const mosk::BundlePluginRef& plugin : (*adapter)->enumerate()) {
    records.push_back({{"format", format},
                       {"path", path.string()},
                       {"uid", one_field_text(plugin.uid)},
                       {"name", one_field_text(plugin.name)},
                       {"vendor", one_field_text(plugin.vendor)},
                       {"category", plugin.category},
                       {"discoversPresets", (*adapter)->discovers_presets()}});
  }
  return records;
}

// The bundles of `folder` with `extension`, by name.
std::vector<std::string> bundle_names(const fs::path& folder, const std::string& extension) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == extension) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Sends "scan" and returns the plug-ins of its result.
Json scan(EngineProcess& engine) {
  EXPECT_TRUE(engine.send({{"cmd", "scan"}}));
  const auto result = engine.wait_event("scan-result", Millis(300000));
  EXPECT_TRUE(result) << "no scan-result";
  return result ? result->value("plugins", Json::array()) : Json::array();
}

TEST(Scan, ListsEveryZamPluginOfHomeAndClapPathAsTheirAdaptersDescribeThem) {
  ScanHome home;
  home.link(home.root(), ".vst3", kZam / "vst3");
  auto engine = started_engine(home.environment((kZam / "clap").string()));
  ASSERT_TRUE(engine);
  const Json found = under(scan(*engine), {home.root(), kZam});

  Json expected = Json::array();
  for (const std::string& name : bundle_names(kZam / "vst3", ".vst3"))
    for (const Json& record : adapter_records(home.vst3() / name, "vst3")) expected.push_back(record);
  for (const std::string& name : bundle_names(kZam / "clap", ".clap"))
    for (const Json& record : adapter_records(kZam / "clap" / name, "clap")) expected.push_back(record);
  ASSERT_EQ(expected.size(), 34u) << "17 zam plug-ins in each format";
  ASSERT_EQ(found.size(), expected.size()) << found;
  for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i], expected[i]);
  for (const Json& record : found) EXPECT_FALSE(record.value("name", "").empty()) << record;
}

// Reads the process ids the hanging plug-ins wrote before they hung.
std::vector<pid_t> hung_pids(const ScanHome& home) {
  std::vector<pid_t> pids;
  std::ifstream file(home.root() / "hung-pids");
  for (pid_t pid; file >> pid;) pids.push_back(pid);
  return pids;
}

TEST(Scan, BundlesThatHangCrashAbortOrChatterCostOnlyThemselves) {
  ScanHome home;
  // Each bundle in a folder of its own, named for the walk's order; a VST3 bundle keeps its own name,
  // which is its code's name too.
  const std::pair<const char*, const char*> bundles[] = {
      {"a", "scan_hang"}, {"b", "scan_segv"}, {"c", "scan_abort"}, {"d", "scan_chatter"}, {"e", "odd_name"}, {"f", nullptr},
  };
  for (const auto& [order, built] : bundles) {
    const std::string vst3 = std::string(built ? built : "three_classes") + ".vst3";
    const std::string clap = std::string(built ? built : "trio") + ".clap";
    home.link(home.vst3() / order, vst3, kTestPlugins / vst3);
    home.link(home.clap() / order, clap, kTestPlugins / clap);
  }
  // Its worker ends at once but leaves a process behind that lives longer than the one-second budget.
  home.link(home.clap() / "g", "scan_linger.clap", kTestPlugins / "scan_linger.clap");
  auto engine = started_engine(home.environment("", 10));
  ASSERT_TRUE(engine);
  const Json found = under(scan(*engine), {home.root()});

  Json expected = Json::array();
  for (const char* bundle : {"d/scan_chatter.vst3", "e/odd_name.vst3", "f/three_classes.vst3"})
    for (const Json& record : adapter_records(home.vst3() / bundle, "vst3")) expected.push_back(record);
  for (const char* bundle : {"d/scan_chatter.clap", "e/odd_name.clap", "f/trio.clap", "g/scan_linger.clap"})
    for (const Json& record : adapter_records(home.clap() / bundle, "clap")) expected.push_back(record);
  ASSERT_EQ(expected.size(), 1u + 1u + 2u + 1u + 1u + 3u + 1u);
  EXPECT_EQ(found, expected);
  for (const Json& record : found) {
    EXPECT_NE(record.value("uid", ""), "velt.test.fake") << "a plug-in's stray output is never a record";
    if (record.value("path", "").find("odd_name") != std::string::npos) {
      EXPECT_EQ(record.value("name", ""), "Odd Name Here");
      EXPECT_EQ(record.value("vendor", ""), "Velt Tests");
    }
  }

  const std::vector<pid_t> hung = hung_pids(home);
  EXPECT_EQ(hung.size(), 2u) << "one hanging worker per format";
  for (const pid_t pid : hung) EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << "worker " << pid << " still exists";
}

TEST(Scan, ASecondScanWhileOneRunsIsRefusedAndOneResultFollows) {
  ScanHome home;
  home.link(home.clap(), "trio.clap", kTestPlugins / "trio.clap");
  auto engine = started_engine(home.environment("", 10));
  ASSERT_TRUE(engine);
  // Both lines arrive in one write: the second is handled while the first scan runs.
  ASSERT_TRUE(engine->send_raw("{\"cmd\":\"scan\"}\n{\"cmd\":\"scan\"}\n"));
  std::vector<Json> before;
  const auto result = engine->wait_event("scan-result", Millis(120000), &before);
  ASSERT_TRUE(result);
  EXPECT_EQ(before, (std::vector<Json>{{{"event", "error"}, {"what", "scan"}, {"slot", -1},
                                       {"message", "scan already running"}}}));
  EXPECT_EQ(under(result->at("plugins"), {home.root()}).size(), 3u);

  // Once the result is out, the next scan is accepted; nothing else was pending.
  ASSERT_TRUE(engine->send({{"cmd", "ping"}}));
  std::vector<Json> skipped;
  ASSERT_TRUE(engine->wait_event("pong", Millis(5000), &skipped));
  EXPECT_TRUE(skipped.empty());
  EXPECT_EQ(under(scan(*engine), {home.root()}).size(), 3u);
}

// A shell starts the engine by its bare name, found through PATH: argument zero names no file, yet the
// engine starts its workers from its own executable.
TEST(Scan, AnEngineStartedByItsBareNameThroughPathStartsItsWorkers) {
  ScanHome home;
  home.link(home.clap(), "trio.clap", kTestPlugins / "trio.clap");
  const fs::path launcher = home.root() / "start-by-name";
  std::ofstream(launcher) << "#!/bin/sh\nexport PATH=" << fs::path(client::default_engine_path()).parent_path().string()
                          << ":$PATH\nexec velt-engine\n";
  fs::permissions(launcher, fs::perms::owner_all);
  auto engine = started_engine(home.environment("", 10), launcher.string());
  ASSERT_TRUE(engine);
  EXPECT_EQ(under(scan(*engine), {home.root()}).size(), 3u);
}

TEST(Scan, AudioUnitsAreListedFromTheirInfoPlistAfterTheOtherFormats) {
  ScanHome home;
  home.link(home.clap(), "trio.clap", kTestPlugins / "trio.clap");
  const fs::path components = home.root() / "Library" / "Audio" / "Plug-Ins" / "Components";
  const std::string entry =
      "<dict><key>AudioComponents</key><array><dict><key>type</key><string>aufx</string><key>subtype</key>"
      "<integer>1684824431</integer><key>manufacturer</key><string>Velt</string><key>name</key>"
      "<string>Velt Audio: Delay</string></dict><dict><key>type</key><string>aumu</string><key>subtype</key>"
      "<string>syn1</string><key>manufacturer</key><string>Velt</string></dict></array></dict>";
  ASSERT_TRUE(testing::write_plist(components / "B.component" / "Contents" / "Info.plist", entry, PlistFormat::Binary));
  ASSERT_TRUE(testing::write_plist(components / "A.component" / "Contents" / "Info.plist", entry, PlistFormat::Xml));
  auto engine = started_engine(home.environment());
  ASSERT_TRUE(engine);
  const Json found = under(scan(*engine), {home.root()});
  ASSERT_EQ(found.size(), 5u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(found[i].value("format", ""), "clap");
  const std::string a = (components / "A.component").string(), b = (components / "B.component").string();
  EXPECT_EQ(found[3], (Json{{"format", "au"}, {"path", a}, {"uid", "aufx:dlao:Velt"}, {"name", "Delay"},
                            {"vendor", "Velt Audio"}, {"category", ""}, {"discoversPresets", false}}));
  EXPECT_EQ(found[4].value("path", ""), b);
  EXPECT_EQ(found[4].value("uid", ""), "aufx:dlao:Velt");
}

// Runs `periods` periods of a fixed signal through ZamCompX2 and returns every output sample. With
// `scan_home`, a scan of it is started first and periods go on until its result has arrived;
// `periods_during_scan` tells how many were offered before that.
std::vector<float> compressed_output(int periods, const ScanHome* scan_home, int* periods_during_scan = nullptr) {
  constexpr std::uint32_t kFrames = 128;
  std::vector<float> output;
  auto engine = started_engine(scan_home ? scan_home->environment((kZam / "clap").string()) : std::vector<std::string>{});
  auto block = client::SharedBlock::create();
  if (!engine || !block) {
    ADD_FAILURE() << "no engine or block";
    return output;
  }
  engine->send({{"cmd", "prepare"}, {"shm", block->name()}, {"rate", 48000}, {"maxBlock", kFrames},
                {"periodFrames", kFrames}, {"generation", 1}});
  EXPECT_TRUE(engine->wait_event("prepared"));
  engine->send({{"cmd", "add-slot"}, {"id", 1}, {"path", (kZam / "clap" / "ZamCompX2.clap").string()}, {"uid", ""},
                {"route", 0}});
  EXPECT_TRUE(engine->wait_event("slot-added"));
  if (scan_home) {
    EXPECT_TRUE(engine->send({{"cmd", "scan"}}));
  }

  bool scan_done = scan_home == nullptr;
  std::uint64_t frame = 0;
  for (int period = 0; period < periods || !scan_done; ++period) {
    for (std::uint32_t c = 0; c < 2; ++c)
      for (std::uint32_t f = 0; f < kFrames; ++f)
        block->input(0, c)[f] = 0.8f * static_cast<float>(std::sin(0.01 * static_cast<double>(frame + f) * (c + 1)));
    frame += kFrames;
    EXPECT_TRUE(block->run_period(kFrames)) << "period " << period;
    while (auto event = engine->next_event(Millis(0))) {
      if (event->value("event", "") != "scan-result" || scan_done) continue;
      scan_done = true;
      if (periods_during_scan) *periods_during_scan = period + 1;
    }
    if (period < periods)
      for (std::uint32_t c = 0; c < 2; ++c) output.insert(output.end(), block->output(c), block->output(c) + kFrames);
  }
  engine->send({{"cmd", "unprepare"}});
  EXPECT_TRUE(engine->wait_event("unprepared"));
  return output;
}

TEST(Scan, PeriodsOfferedDuringAScanCompleteWithTheSameOutputAsWithoutOne) {
  ScanHome home;
  home.link(home.root(), ".vst3", kZam / "vst3");
  int during = 0;
  constexpr int kPeriods = 400;
  const std::vector<float> with_scan = compressed_output(kPeriods, &home, &during);
  const std::vector<float> without = compressed_output(kPeriods, nullptr);
  EXPECT_GT(during, 0);
  ASSERT_EQ(with_scan.size(), without.size());
  EXPECT_TRUE(with_scan == without) << "the scan changed the audio";
}

}  // namespace
}  // namespace velt
