// A saved plug-in state on disk: who the plug-in is (format, uid, name) beside its chunks, the array
// of {"id", "b64"} objects the engine sends in its state event and takes back in "restore-state":
//   {"plugin": {"format": "clap", "uid": "", "name": "ZamCompX2"}, "chunks": [{"id": ..., "b64": ...}]}
// A bare chunk array, as files were written before the identity was added, still reads (with no
// identity to check). The engine reads chunks leniently; velt-drive owns these files and checks them:
// every chunk's Base64 must decode strictly.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "chain_session.h"

namespace velt::drive {

struct StateFile {
  std::optional<PluginIdentity> plugin;  // nullopt for a bare chunk array
  Json chunks;
};

std::expected<StateFile, std::string> read_state_file(const std::string& path);
// Replaces `path` whole, or leaves it as it was (see OutputTarget).
std::expected<void, std::string> write_state_file(const std::string& path, const StateFile& state);

// Refuses a state saved from another plug-in than `slot`: the format and name must match, and the
// uid where both sides know it.
std::expected<void, std::string> check_state_belongs(const StateFile& state, const std::string& path,
                                                     const SlotInfo& slot);

// A preset id naming a .vstpreset file ("file:PATH"): the file must start with the VST3 preset header,
// and its class id must be the plug-in's uid where that is known.
std::expected<void, std::string> check_preset_belongs(const std::string& preset_id, const SlotInfo& slot);

}  // namespace velt::drive
