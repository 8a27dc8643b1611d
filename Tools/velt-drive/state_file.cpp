#include "state_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "base64.h"
#include "output_target.h"

namespace velt::drive {
namespace {

std::expected<Json, std::string> checked_chunks(const Json& chunks, const std::string& path) {
  const auto is_chunk = [](const Json& c) {
    return c.is_object() && c.contains("id") && c["id"].is_string() && c.contains("b64") && c["b64"].is_string();
  };
  if (!chunks.is_array() || chunks.empty() || !std::all_of(chunks.begin(), chunks.end(), is_chunk))
    return std::unexpected(path + " does not hold a saved state (a non-empty array of {\"id\", \"b64\"} chunks)");
  for (const auto& chunk : chunks)
    if (!mosk::base64_decode(chunk["b64"].get<std::string>()))
      return std::unexpected(path + ": the chunk \"" + chunk["id"].get<std::string>() + "\" is not valid Base64");
  return chunks;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string describe(const PluginIdentity& identity) {
  return identity.name + " (" + identity.format + (identity.uid.empty() ? "" : ", " + identity.uid) + ")";
}

}  // namespace

std::expected<StateFile, std::string> read_state_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::unexpected("cannot read " + path);
  Json file = Json::parse(in, nullptr, /*allow_exceptions=*/false);
  if (file.is_discarded()) return std::unexpected(path + " is not JSON");
  StateFile state;
  if (file.is_object() && !file.contains("chunks"))
    return std::unexpected(path + " does not hold a saved state (its plug-in and an array of {\"id\", \"b64\"} chunks)");
  if (file.is_object()) {
    const Json plugin = file.value("plugin", Json());
    const auto text = [&](const char* key) { return plugin.contains(key) && plugin[key].is_string(); };
    if (!plugin.is_object() || !text("format") || !text("uid") || !text("name"))
      return std::unexpected(path + " does not say which plug-in its state belongs to");
    state.plugin = PluginIdentity{plugin["format"], plugin["uid"], plugin["name"]};
    file = file.value("chunks", Json());
  }
  auto chunks = checked_chunks(file, path);
  if (!chunks) return std::unexpected(chunks.error());
  state.chunks = std::move(*chunks);
  return state;
}

std::expected<void, std::string> write_state_file(const std::string& path, const StateFile& state) {
  Json file = {{"chunks", state.chunks}};
  if (state.plugin)
    file["plugin"] = {{"format", state.plugin->format}, {"uid", state.plugin->uid}, {"name", state.plugin->name}};
  auto target = OutputTarget::open(path);
  if (!target) return std::unexpected(target.error());
  if (auto written = target->write(file.dump(2) + "\n"); !written) return written;
  return target->commit();
}

std::expected<void, std::string> check_state_belongs(const StateFile& state, const std::string& path,
                                                     const SlotInfo& slot) {
  if (!state.plugin) return {};
  const PluginIdentity saved = *state.plugin;
  const PluginIdentity here = slot.identity();
  const bool same = saved.format == here.format && saved.name == here.name &&
                    (saved.uid.empty() || here.uid.empty() || lower(saved.uid) == lower(here.uid));
  if (!same)
    return std::unexpected(path + " holds the state of " + describe(saved) + ", not of " + describe(here));
  return {};
}

std::expected<void, std::string> check_preset_belongs(const std::string& preset_id, const SlotInfo& slot) {
  if (!preset_id.starts_with("file:") || !lower(preset_id).ends_with(".vstpreset")) return {};
  const std::string path = preset_id.substr(5);
  std::ifstream in(path, std::ios::binary);
  char header[48] = {};
  if (!in.read(header, sizeof header) || std::string(header, 4) != "VST3")
    return std::unexpected(path + " is not a VST3 preset");
  const std::string class_id(header + 8, 32);
  if (!slot.plugin.uid.empty() && lower(class_id) != lower(slot.plugin.uid))
    return std::unexpected(path + " is a preset of the plug-in with class id " + class_id + ", not of " +
                           describe(slot.identity()));
  if (slot.identity().format != "vst3") return std::unexpected(path + " is a VST3 preset; " + slot.name + " is not a VST3 plug-in");
  return {};
}

}  // namespace velt::drive
