// Presets: acting as a CLAP preset-discovery indexer over the module's providers, and loading one
// preset through the plug-in's preset-load extension. A preset id carries everything loading needs:
// "clap:" kind "\n" location "\n" load key. Main thread.
#include <filesystem>
#include <string_view>

#include "adapter_support/preset_helpers.h"
#include "clap/clap_impl.h"
#include "text.h"
#include "platform/thread_role.h"

namespace mosk {

namespace {

namespace fs = std::filesystem;

// The working state of one presets() call.
struct PresetDiscovery {
  struct Location {
    std::uint32_t kind;
    std::string text;
  };

  std::string plugin_uid;
  std::vector<Location> locations;
  std::vector<std::string> extensions;
  std::vector<PresetEntry> entries;
  std::string pending_name;
  std::string pending_load_key;
  bool matched = false;
  std::uint32_t current_kind = 0;
  std::string current_path;
  std::string current_stem;
  std::string current_folder;

  // Keeps the described preset when it names this plug-in.
  void flush() {
    if (matched) {
      PresetEntry entry;
      entry.id = "clap:" + std::to_string(current_kind) + "\n" + current_path + "\n" + pending_load_key;
      entry.name = pending_name.empty() ? current_stem : pending_name;
      entry.folder = current_folder;
      entries.push_back(std::move(entry));
    }
    matched = false;
  }
};

PresetDiscovery& discovery_of(const clap::clap_preset_discovery_indexer* indexer) {
  return *static_cast<PresetDiscovery*>(indexer->indexer_data);
}

PresetDiscovery& discovery_of(const clap::clap_preset_discovery_metadata_receiver* receiver) {
  return *static_cast<PresetDiscovery*>(receiver->receiver_data);
}

// ---- indexer callbacks ----------------------------------------------------------------------------

bool indexer_filetype(const clap::clap_preset_discovery_indexer* indexer,
                      const clap::clap_preset_discovery_filetype* filetype) {
  if (filetype && filetype->file_extension) discovery_of(indexer).extensions.emplace_back(filetype->file_extension);
  return true;
}

bool indexer_location(const clap::clap_preset_discovery_indexer* indexer,
                      const clap::clap_preset_discovery_location* location) {
  if (location) discovery_of(indexer).locations.push_back({location->kind, location->location ? location->location : ""});
  return true;
}

bool indexer_soundpack(const clap::clap_preset_discovery_indexer*, const clap::clap_preset_discovery_soundpack*) {
  return true;
}

const void* indexer_extension(const clap::clap_preset_discovery_indexer*, const char*) { return nullptr; }

// ---- metadata receiver callbacks ----------------------------------------------------------------

void meta_error(const clap::clap_preset_discovery_metadata_receiver*, std::int32_t, const char*) {}

bool meta_begin(const clap::clap_preset_discovery_metadata_receiver* receiver, const char* name, const char* load_key) {
  PresetDiscovery& discovery = discovery_of(receiver);
  discovery.flush();
  discovery.pending_name = name ? name : "";
  discovery.pending_load_key = load_key ? load_key : "";
  return true;
}

void meta_plugin(const clap::clap_preset_discovery_metadata_receiver* receiver,
                 const clap::clap_universal_plugin_id* plugin_id) {
  if (!plugin_id || !plugin_id->abi || !plugin_id->id) return;
  PresetDiscovery& discovery = discovery_of(receiver);
  if (std::string_view(plugin_id->abi) == "clap" && plugin_id->id == discovery.plugin_uid) discovery.matched = true;
}

void meta_string(const clap::clap_preset_discovery_metadata_receiver*, const char*) {}
void meta_flags(const clap::clap_preset_discovery_metadata_receiver*, std::uint32_t) {}
void meta_timestamps(const clap::clap_preset_discovery_metadata_receiver*, clap::clap_timestamp, clap::clap_timestamp) {}
void meta_extra(const clap::clap_preset_discovery_metadata_receiver*, const char*, const char*) {}

// ---- indexing -----------------------------------------------------------------------------------

// The file name without its last extension.
std::string stem_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

// The file name's extension from its last dot, dot included; empty without a dot.
std::string extension_of(const std::string& file_name) {
  const std::size_t dot = file_name.rfind('.');
  return dot == std::string::npos ? std::string() : file_name.substr(dot);
}

bool extension_taken(const std::vector<std::string>& declared, const std::string& file_name) {
  if (declared.empty()) return true;
  const std::string extension = extension_of(file_name);
  for (const std::string& wanted : declared) {
    if (wanted.empty() || extension == "." + wanted) return true;
  }
  return false;
}

void index_place(PresetDiscovery& discovery, const clap::clap_preset_discovery_provider* provider,
                 const clap::clap_preset_discovery_metadata_receiver& receiver, std::uint32_t kind,
                 const std::string& path, const std::string& folder) {
  discovery.current_kind = kind;
  discovery.current_path = path;
  discovery.current_folder = folder;
  discovery.current_stem = stem_of(path);
  if (provider->get_metadata) provider->get_metadata(provider, kind, path.empty() ? nullptr : path.c_str(), &receiver);
  discovery.flush();
}

void index_location(PresetDiscovery& discovery, const clap::clap_preset_discovery_provider* provider,
                    const clap::clap_preset_discovery_metadata_receiver& receiver,
                    const PresetDiscovery::Location& location) {
  std::error_code error;
  if (location.kind != clap::preset_discovery_location_file || !fs::is_directory(location.text, error)) {
    index_place(discovery, provider, receiver, location.kind, location.text, "");
    return;
  }
  std::string root_text = location.text;
  while (root_text.size() > 1 && root_text.back() == '/') root_text.pop_back();
  const fs::path root(root_text);
  // Links are neither followed nor indexed; unreadable folders are skipped.
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code status_error;
    const fs::file_status status = it->symlink_status(status_error);
    if (status_error || !fs::is_regular_file(status)) continue;
    const fs::path& file = it->path();
    if (!extension_taken(discovery.extensions, file.filename().string())) continue;
    std::string folder = file.parent_path().lexically_relative(root).string();
    if (folder == ".") folder.clear();
    index_place(discovery, provider, receiver, clap::preset_discovery_location_file, file.string(), folder);
  }
}

const clap::clap_preset_discovery_factory* discovery_factory(const clap::clap_plugin_entry* entry) {
  if (!entry || !entry->get_factory) return nullptr;
  for (const char* id : {clap::preset_discovery_factory_id, clap::preset_discovery_factory_id_draft}) {
    if (const void* factory = entry->get_factory(id)) return static_cast<const clap::clap_preset_discovery_factory*>(factory);
  }
  return nullptr;
}

}  // namespace

bool ClapAdapter::discovers_presets() const {
  thread_role::expect_main();
  return discovery_factory(impl_->entry) != nullptr;
}

std::vector<PresetEntry> ClapAdapter::presets() {
  thread_role::expect_main();
  const clap::clap_preset_discovery_factory* factory = discovery_factory(impl_->entry);
  if (!factory || !factory->count || !factory->get_descriptor || !factory->create) return {};

  PresetDiscovery discovery;
  discovery.plugin_uid = identity().uid;
  const clap::clap_preset_discovery_indexer indexer{clap::host_clap_version, "Velt", "", "", "", &discovery,
                                                    indexer_filetype, indexer_location, indexer_soundpack,
                                                    indexer_extension};
  const clap::clap_preset_discovery_metadata_receiver receiver{
      &discovery, meta_error, meta_begin, meta_plugin, meta_string, meta_flags,
      meta_string, meta_string, meta_timestamps, meta_string, meta_extra};

  const std::uint32_t count = factory->count(factory);
  for (std::uint32_t index = 0; index < count; ++index) {
    const clap::clap_preset_discovery_provider_descriptor* descriptor = factory->get_descriptor(factory, index);
    if (!descriptor || !descriptor->id) continue;
    const clap::clap_preset_discovery_provider* provider = factory->create(factory, &indexer, descriptor->id);
    if (!provider) continue;
    discovery.locations.clear();
    discovery.extensions.clear();
    if (provider->init && provider->init(provider)) {
      for (const PresetDiscovery::Location& location : discovery.locations) {
        index_location(discovery, provider, receiver, location);
      }
    }
    if (provider->destroy) provider->destroy(provider);
  }
  for (PresetEntry& entry : discovery.entries) {
    entry.name = sanitize_utf8(entry.name);
    entry.folder = sanitize_utf8(entry.folder);
  }
  sort_presets(discovery.entries);
  return discovery.entries;
}

std::optional<Error> ClapAdapter::load_preset(const std::string& preset_id) {
  thread_role::expect_main();
  auto* load = impl_->extension<clap::clap_plugin_preset_load>(clap::ext_preset_load);
  if (!load) load = impl_->extension<clap::clap_plugin_preset_load>(clap::ext_preset_load_draft);

  const std::size_t first = preset_id.find('\n');
  const std::size_t second = first == std::string::npos ? std::string::npos : preset_id.find('\n', first + 1);
  if (!load || !load->from_location || !preset_id.starts_with("clap:") || second == std::string::npos) {
    return make_error(ExitCode::PLUGIN_STATE_FAILED, "Unknown preset.");
  }
  std::uint32_t kind = 0;
  for (std::size_t i = 5; i < preset_id.size() && preset_id[i] >= '0' && preset_id[i] <= '9'; ++i) {
    kind = kind * 10 + static_cast<std::uint32_t>(preset_id[i] - '0');
  }
  const std::string location = preset_id.substr(first + 1, second - first - 1);
  const std::string load_key = preset_id.substr(second + 1);
  // The plug-in opens a file location itself, blocking on a FIFO or reading a device without end:
  // only a regular file is handed over.
  std::error_code error;
  if (kind == clap::preset_discovery_location_file &&
      (location.find('\0') != std::string::npos || !fs::is_regular_file(location, error))) {
    return make_error(ExitCode::PLUGIN_STATE_FAILED, "Cannot read the preset file.");
  }
  if (!load->from_location(impl_->plugin.get(), kind, location.empty() ? nullptr : location.c_str(),
                           load_key.empty() ? nullptr : load_key.c_str())) {
    return make_error(ExitCode::PLUGIN_STATE_FAILED, "The plug-in rejected the preset.");
  }
  return std::nullopt;
}

}  // namespace mosk
