// find_plugins over what a real engine's scan reports for the zam plug-ins installed as CLAP and
// VST3: each plug-in once with both formats, inserted as CLAP, and found by the kind words a person
// uses, through the categories the plug-ins themselves declare.
#include "engine_client.h"
#include "kept_scan.h"
#include "plugin_catalogue.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

namespace velt::agent {
namespace {

namespace fs = std::filesystem;

const fs::path kZam = fs::path(VELT_TRIXIE_ROOT) / "usr" / "lib";

TEST(RealScan, TheZamPlugInsAreFoundOnceEachByTheirKindAndInsertedAsClap) {
  velt::testing::ScratchDir home("velt-agent-scan");
  // The zam bundles in the home's own plug-in folders; CLAP_PATH empty, so only these and the
  // machine's system folders are scanned.
  fs::create_symlink(kZam / "clap", home.path() / ".clap");
  fs::create_symlink(kZam / "vst3", home.path() / ".vst3");
  auto engine = client::EngineProcess::start(client::default_engine_path(), {"HOME=" + home.path().string(), "CLAP_PATH="});
  ASSERT_TRUE(engine && engine->wait_event("ready"));
  ASSERT_TRUE(engine->send({{"cmd", "scan"}}));
  const auto result = engine->wait_event("scan-result", client::Millis(300000));
  ASSERT_TRUE(result);
  std::vector<ScanEntry> scan;
  for (const ScanEntry& entry : scan_entries_from_json(result->value("plugins", Json::array())))
    if (entry.path.starts_with(home.path().string() + "/")) scan.push_back(entry);
  ASSERT_GE(scan.size(), 30u);

  // The scan kept and read back is the same scan.
  ASSERT_TRUE(save_kept_scan(home.path() / "plugins.json", KeptScan{"x", scan}));
  const PluginCatalogue catalogue((**load_kept_scan(home.path() / "plugins.json")).plugins);

  for (const InstalledPlugin& plugin : catalogue.plugins()) {
    const Json json = installed_plugin_json(plugin);
    EXPECT_EQ(json["formats"], Json({"CLAP", "VST3"})) << json.dump();
    EXPECT_EQ(json["inserts"], "CLAP") << json.dump();
  }
  // The CLAP version's kind where the formats disagree.
  EXPECT_EQ(catalogue.named("ZaMaximX2")->kind, "limiter");
  struct Case {
    const char* search;
    const char* among_first_three;
  };
  for (const Case& c : std::vector<Case>{{"compressor", "ZamCompX2"}, {"reverb", "ZamVerb"}, {"delay", "ZamDelay"},
                                         {"eq", "ZamEQ2"}, {"limiter", "ZaMaximX2"}, {"gate", "ZamGate"}}) {
    std::vector<std::string> first;
    for (const InstalledPlugin* plugin : catalogue.search(c.search, 3)) first.push_back(plugin->name);
    EXPECT_NE(std::find(first.begin(), first.end(), c.among_first_three), first.end())
        << c.search << " found " << ::testing::PrintToString(first);
  }
}

}  // namespace
}  // namespace velt::agent
