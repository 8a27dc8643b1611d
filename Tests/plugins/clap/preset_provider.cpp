// A plug-in ("velt.test.preset-host") with the preset-load extension, and a preset-discovery factory
// whose first provider declares the file type "veltpreset", the folder named by the environment
// variable VELT_TEST_PRESET_DIR (kind 0) and a location inside the plug-in (kind 1). Each preset file
// holds lines "name|load key|abi|plugin id" (an empty field is null); an empty file describes one
// preset without a name for this plug-in. The other providers fail: one at init, one at create.
// from_location records its arguments (velt_preset_load_seen) and rejects the load key "reject".
// Variants: PRESETS_DRAFT_IDS offers both only under their draft ids; PRESETS_NO_FACTORY offers no
// discovery factory at all.
#include <cstdlib>
#include <fstream>
#include <string>

#include "probe_records.h"
#include "simple_effects.h"

namespace {

using namespace testclap;

constexpr const char kPluginId[] = "velt.test.preset-host";

PresetLoadSeen g_seen;

#ifdef PRESETS_DRAFT_IDS
constexpr const char* kFactoryId = preset_discovery_factory_id_draft;
constexpr const char* kLoadId = ext_preset_load_draft;
#else
constexpr const char* kFactoryId = preset_discovery_factory_id;
constexpr const char* kLoadId = ext_preset_load;
#endif

// ---- the plug-in --------------------------------------------------------------------------------

class PresetHost final : public PassThrough {
 public:
  using PassThrough::PassThrough;
  const void* extension(const char* id) override;
};

constexpr clap_plugin_preset_load kPresetLoad = {
    [](const clap_plugin*, std::uint32_t kind, const char* location, const char* load_key) {
      ++g_seen.calls;
      g_seen.kind = kind;
      g_seen.location_null = location == nullptr;
      copy_text(g_seen.location, sizeof g_seen.location, location ? location : "");
      g_seen.load_key_null = load_key == nullptr;
      copy_text(g_seen.load_key, sizeof g_seen.load_key, load_key ? load_key : "");
      return !(load_key && std::strcmp(load_key, "reject") == 0);
    }};

const void* PresetHost::extension(const char* id) {
  if (std::strcmp(id, kLoadId) == 0) return &kPresetLoad;
  return PassThrough::extension(id);
}

// ---- the providers ------------------------------------------------------------------------------

void describe(const clap_preset_discovery_metadata_receiver* receiver, const char* name, const char* key,
              const char* abi, const char* id) {
  receiver->begin_preset(receiver, name, key);
  const clap_universal_plugin_id plugin{abi, id};
  receiver->add_plugin_id(receiver, &plugin);
  receiver->add_creator(receiver, "Velt Tests");
  receiver->set_flags(receiver, 1);
}

const char* field_or_null(const std::string& field) { return field.empty() ? nullptr : field.c_str(); }

bool describe_file(const char* path, const clap_preset_discovery_metadata_receiver* receiver) {
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  bool any = false;
  while (std::getline(file, line)) {
    std::string fields[4];
    std::size_t at = 0;
    for (int f = 0; f < 4; ++f) {
      const std::size_t bar = line.find('|', at);
      fields[f] = line.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
      at = bar == std::string::npos ? line.size() : bar + 1;
    }
    describe(receiver, field_or_null(fields[0]), field_or_null(fields[1]), fields[2].c_str(), fields[3].c_str());
    any = true;
  }
  if (!any) describe(receiver, nullptr, nullptr, "clap", kPluginId);
  return true;
}

bool good_init(const clap_preset_discovery_provider* provider) {
  const auto* indexer = static_cast<const clap_preset_discovery_indexer*>(provider->provider_data);
  const clap_preset_discovery_filetype type{"Velt preset", nullptr, "veltpreset"};
  indexer->declare_filetype(indexer, &type);
  if (const char* folder = std::getenv("VELT_TEST_PRESET_DIR")) {
    const clap_preset_discovery_location location{0, "Folder", preset_discovery_location_file, folder};
    indexer->declare_location(indexer, &location);
  }
  const clap_preset_discovery_location inside{0, "Built in", preset_discovery_location_plugin, nullptr};
  indexer->declare_location(indexer, &inside);
  return true;
}

bool good_metadata(const clap_preset_discovery_provider*, std::uint32_t kind, const char* location,
                   const clap_preset_discovery_metadata_receiver* receiver) {
  if (kind == preset_discovery_location_plugin) {
    describe(receiver, "Init", "init", "clap", kPluginId);
    describe(receiver, "Bright", "bright", "clap", kPluginId);
    describe(receiver, "Foreign", "x", "clap", "someone.else");
    describe(receiver, "Other Format", "v", "vst3", kPluginId);
    return true;
  }
  return location && describe_file(location, receiver);
}

bool broken_init(const clap_preset_discovery_provider* provider) {
  const auto* indexer = static_cast<const clap_preset_discovery_indexer*>(provider->provider_data);
  const clap_preset_discovery_location inside{0, "Never", preset_discovery_location_plugin, "never"};
  indexer->declare_location(indexer, &inside);
  return false;
}

bool broken_metadata(const clap_preset_discovery_provider*, std::uint32_t, const char*,
                     const clap_preset_discovery_metadata_receiver* receiver) {
  describe(receiver, "Never", "never", "clap", kPluginId);
  return true;
}

constexpr clap_preset_discovery_provider_descriptor kGood = {host_clap_version, "velt.test.provider", "Provider", ""};
constexpr clap_preset_discovery_provider_descriptor kBroken = {host_clap_version, "velt.test.provider.broken", "", ""};
constexpr clap_preset_discovery_provider_descriptor kAbsent = {host_clap_version, "velt.test.provider.absent", "", ""};
constexpr const clap_preset_discovery_provider_descriptor* kProviders[] = {&kGood, nullptr, &kBroken, &kAbsent};

const clap_preset_discovery_provider* create_provider(const clap_preset_discovery_factory*,
                                                      const clap_preset_discovery_indexer* indexer, const char* id) {
  const bool good = std::strcmp(id, kGood.id) == 0;
  if (!good && std::strcmp(id, kBroken.id) != 0) return nullptr;
  auto* provider = new clap_preset_discovery_provider{};
  provider->desc = good ? &kGood : &kBroken;
  provider->provider_data = const_cast<clap_preset_discovery_indexer*>(indexer);
  provider->init = good ? good_init : broken_init;
  provider->destroy = [](const clap_preset_discovery_provider* p) { delete p; };
  provider->get_metadata = good ? good_metadata : broken_metadata;
  provider->get_extension = [](const clap_preset_discovery_provider*, const char*) -> const void* { return nullptr; };
  return provider;
}

constexpr clap_preset_discovery_factory kDiscovery = {
    [](const clap_preset_discovery_factory*) -> std::uint32_t { return 4; },
    [](const clap_preset_discovery_factory*, std::uint32_t index) {
      return index < 4 ? kProviders[index] : nullptr;
    },
    create_provider,
};

const void* discovery_lookup(const char* id) {
#ifdef PRESETS_NO_FACTORY
  (void)id;
  return nullptr;
#else
  return std::strcmp(id, kFactoryId) == 0 ? &kDiscovery : nullptr;
#endif
}

const bool kLookupSet = (extra_factory_lookup() = discovery_lookup, true);

constexpr const char* kFeatures[] = {"audio-effect", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor(kPluginId, "Preset Host", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<PresetHost>});

VELT_CLAP_EXPORT testclap::PresetLoadSeen* velt_preset_load_seen() { return &g_seen; }
