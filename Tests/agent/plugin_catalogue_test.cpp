// find_plugins over a scan: each plug-in once across its formats, found by name, maker or kind
// words, best match first, at most 40.
#include "plugin_catalogue.h"

#include <gtest/gtest.h>

namespace velt::agent {
namespace {

ScanEntry entry(std::string format, std::string name, std::string vendor, std::string category) {
  return {format, "/plugins/" + name + "." + format, name + "-uid", name, vendor, category, false};
}

// A scan as the engine lists it: VST3 first, then CLAP, then Audio Units; some plug-ins in several.
std::vector<ScanEntry> fixture_scan() {
  return {
      entry("vst3", "ZamCompX2", "Damien Zammit", "dynamics"),
      entry("vst3", "ZamEQ2", "Damien Zammit", "eq"),
      entry("vst3", "ZamVerb", "Damien Zammit", "reverb"),
      entry("vst3", "LSP Compressor Stereo", "LSP (Linux Studio Plugins)", "dynamics"),
      entry("vst3", "LSP Limiter Stereo", "LSP (Linux Studio Plugins)", "limiter"),
      entry("vst3", "Dragonfly Hall Reverb", "Michael Willis", "reverb"),
      entry("clap", "ZamCompX2", "Damien Zammit", "dynamics"),
      entry("clap", "ZamEQ2", "Damien Zammit", "eq"),
      entry("clap", "ZamGate", "Damien Zammit", "dynamics"),
      entry("clap", "ZamDelay", "Damien Zammit", "delay"),
      entry("clap", "ZaMaximX2", "Damien Zammit", "limiter"),
      entry("clap", "Surge XT Effects", "Surge Synth Team", ""),
      entry("au", "Gain Delay", "Velt Tests", ""),
      entry("au", "ZamCompX2", "Damien Zammit", ""),
      // The formats disagree: the VST3 subcategory says dynamics, the CLAP features a limiter.
      entry("vst3", "ZaMaximX2", "Damien Zammit", "dynamics"),
      // The same VST3 again from the home folder: still one format.
      entry("vst3", "ZamVerb", "Damien Zammit", "reverb"),
  };
}

std::vector<std::string> names_found(const PluginCatalogue& catalogue, std::string_view search) {
  std::vector<std::string> names;
  for (const InstalledPlugin* plugin : catalogue.search(search)) names.push_back(plugin->name);
  return names;
}

TEST(PluginCatalogue, ListsEachPlugInOnceWithItsFormatsAndInsertsTheClapVersionFirst) {
  const PluginCatalogue catalogue(fixture_scan());
  EXPECT_EQ(catalogue.plugins().size(), 11u);
  const Json found = catalogue.findPlugins("ZamCompX2");
  EXPECT_EQ(found, (Json{{"plugins",
                          {{{"name", "ZamCompX2"},
                            {"maker", "Damien Zammit"},
                            {"kind", "dynamics"},
                            {"formats", {"CLAP", "VST3", "AU"}},
                            {"inserts", "CLAP"}}}}}))
      << found.dump();
  struct Case {
    const char* name;
    std::vector<std::string> formats;
    std::string inserts;
  };
  for (const Case& c : std::vector<Case>{{"ZamVerb", {"VST3"}, "VST3"},
                                         {"Gain Delay", {"AU"}, "AU"},
                                         {"ZamEQ2", {"CLAP", "VST3"}, "CLAP"}}) {
    const InstalledPlugin* plugin = catalogue.named(c.name);
    ASSERT_NE(plugin, nullptr) << c.name;
    const Json json = installed_plugin_json(*plugin);
    EXPECT_EQ(json["formats"], Json(c.formats)) << c.name;
    EXPECT_EQ(json["inserts"], c.inserts) << c.name;
    EXPECT_EQ(plugin->versions.front().path, "/plugins/" + std::string(c.name) + "." + plugin->versions.front().format);
  }
  EXPECT_EQ(catalogue.named("zamcompx2")->version("au")->path, "/plugins/ZamCompX2.au");
  EXPECT_EQ(catalogue.named("ZaMaximX2")->kind, "limiter");
  EXPECT_EQ(catalogue.named("No Such Plug-in"), nullptr);
}

TEST(PluginCatalogue, FindsByNameMakerOrKindWordBestMatchFirst) {
  const PluginCatalogue catalogue(fixture_scan());
  struct Case {
    std::string search;
    std::vector<std::string> found;
  };
  const std::vector<Case> cases = {
      // A name word beats a kind; a piece of the word in the name ("comp") puts ZamCompX2 before the gate.
      // A kind only another format reports counts least.
      {"compressor", {"LSP Compressor Stereo", "ZamCompX2", "ZamGate", "ZaMaximX2"}},
      {"comp", {"LSP Compressor Stereo", "ZamCompX2", "ZamGate", "ZaMaximX2"}},
      {"reverb", {"Dragonfly Hall Reverb", "ZamVerb"}},
      {"eq", {"ZamEQ2"}},
      {"equalizer", {"ZamEQ2"}},
      {"limiter", {"LSP Limiter Stereo", "ZaMaximX2"}},
      {"maximizer", {"ZaMaximX2", "LSP Limiter Stereo"}},
      // A delay by its kind, and one whose name says delay but whose scan gave no kind.
      {"delay", {"Gain Delay", "ZamDelay"}},
      {"echo", {"ZamDelay"}},
      {"lsp", {"LSP Compressor Stereo", "LSP Limiter Stereo"}},
      {"Linux Studio", {"LSP Compressor Stereo", "LSP Limiter Stereo"}},
      // Every word must match: the maker and the kind together.
      {"zammit reverb", {"ZamVerb"}},
      {"ZAMMIT   LIMITER", {"ZaMaximX2"}},
      {"lsp reverb", {}},
      // The whole name first, before names that only contain it.
      {"ZamEQ2", {"ZamEQ2"}},
      {"gate", {"ZamGate", "LSP Compressor Stereo", "ZamCompX2", "ZaMaximX2"}},
      {"flute", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(names_found(catalogue, c.search), c.found) << c.search;
}

TEST(PluginCatalogue, AnEmptySearchListsAllByName) {
  const PluginCatalogue catalogue(fixture_scan());
  const std::vector<std::string> all = {"Dragonfly Hall Reverb", "Gain Delay", "LSP Compressor Stereo", "LSP Limiter Stereo",
                                        "Surge XT Effects", "ZaMaximX2", "ZamCompX2", "ZamDelay", "ZamEQ2", "ZamGate", "ZamVerb"};
  for (const char* search : {"", "   ", " , "}) EXPECT_EQ(names_found(catalogue, search), all) << '"' << search << '"';
}

TEST(PluginCatalogue, ListsAtMostFortyAndSaysHowManyMore) {
  std::vector<ScanEntry> scan;
  for (int i = 0; i < 55; ++i) scan.push_back(entry("clap", "Echo " + std::to_string(100 + i), "Many Echoes", "delay"));
  const PluginCatalogue catalogue(scan);
  const Json found = catalogue.findPlugins("delay");
  EXPECT_EQ(found["plugins"].size(), 40u);
  EXPECT_EQ(found["plugins"][0]["name"], "Echo 100");
  EXPECT_EQ(found["more"], 15);
  EXPECT_FALSE(catalogue.findPlugins("Echo 101").contains("more"));
  EXPECT_EQ(catalogue.findPlugins("Echo 101")["plugins"][0]["name"], "Echo 101");
}

TEST(PluginCatalogue, ScanEntriesComeFromTheEnginesListingAndGoBackUnchanged) {
  const Json listing = Json::parse(R"([
    {"format":"clap","path":"/usr/lib/clap/ZamGate.clap","uid":"com.zamaudio.ZamGate","name":"ZamGate",
     "vendor":"Damien Zammit","category":"dynamics","discoversPresets":true},
    {"format":"vst3","path":"/x.vst3","uid":"","name":"X","vendor":"","category":""},
    {"format":"vst3","path":"/nameless.vst3","uid":"u"},
    "not a plug-in", {"name":7}
  ])");
  const std::vector<ScanEntry> entries = scan_entries_from_json(listing);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (ScanEntry{"clap", "/usr/lib/clap/ZamGate.clap", "com.zamaudio.ZamGate", "ZamGate", "Damien Zammit", "dynamics", true}));
  EXPECT_FALSE(entries[1].discoversPresets);
  EXPECT_EQ(scan_entries_from_json(scan_entries_to_json(entries)), entries);
  EXPECT_TRUE(scan_entries_from_json(Json::object()).empty());
}

}  // namespace
}  // namespace velt::agent
