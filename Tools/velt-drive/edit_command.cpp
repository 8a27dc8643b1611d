// velt-drive edit: opens the editor window of every plug-in of a chain inside velt-engine, with the
// header bar filled from the chain, and keeps the engine fed in real time from a sound file or the
// test signal while the person works in the windows. Prints every header action; ends when the last
// window is closed. With --screenshot it saves a picture of each window once drawn, then closes them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "chain_session.h"
#include "command_line.h"
#include "interruption.h"
#include "stereo_audio.h"
#include "subcommands.h"
#include "x11_session.h"

namespace velt::drive {
namespace {

constexpr const char* kUsage =
    "usage: velt-drive edit PLUGIN[#UID]... [--in FILE] [--screenshot DIR] [--engine PATH]\n"
    "  PLUGIN        a plug-in bundle, optionally #UID to pick one of a bundle's plug-ins; several make a chain\n"
    "  --in          sound file played through the chain, looped; without it a generated test signal\n"
    "  --screenshot  save a PNG of each editor window into DIR once it has drawn, close them and exit\n"
    "  --engine      the velt-engine program (default: the one in this build's Velt.app)\n";

const OptionSpec kOptions[] = {
    {"in", OptionSpec::Kind::Value},
    {"screenshot", OptionSpec::Kind::Value},
    {"engine", OptionSpec::Kind::Value},
    {"help", OptionSpec::Kind::Flag},
};

constexpr std::uint32_t kPeriod = 256;
constexpr auto kDrawTime = std::chrono::milliseconds(1500);  // real-time audio before the pictures
constexpr auto kRedrawTime = std::chrono::milliseconds(300);  // after a window came to the front

// What one slot's header shows; "on" and "generic" follow the person's clicks.
struct HeaderState {
  bool on = true;
  bool generic = false;
};

Json header_for(const SlotInfo& slot, const std::string& input_label, const HeaderState& state) {
  return {{"name", slot.name},
          {"input", input_label},
          {"output", "Default Output"},
          {"bundleID", ""},
          {"outputSymbol", "audio-speakers-symbolic"},
          {"kindSymbol", "audio-x-generic-symbolic"},
          {"on", state.on},
          {"preset", "Default"},
          {"factory", Json::array()},
          {"mine", Json::array()},
          {"canPaste", false},
          {"generic", state.generic}};
}

// File name of a window's picture: the slot number and its name, with only safe characters.
std::string picture_name(const SlotInfo& slot) {
  std::string name = std::to_string(slot.id) + "-";
  for (char c : slot.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name + ".png";
}

constexpr Millis kOpenTime{60000};  // the longest an editor may take to open

class EditSession {
 public:
  EditSession(ChainSession& session, StereoAudio input, std::string input_label)
      : session_(session), input_(std::move(input)), input_label_(std::move(input_label)) {}

  std::expected<void, std::string> openEditors() {
    for (const SlotInfo& slot : session_.slots()) {
      titles_[slot.id] = windowTitle(slot);
      session_.engine().send({{"cmd", "open-editor"},
                              {"id", slot.id},
                              {"title", titles_[slot.id]},
                              {"header", header_for(slot, input_label_, states_[slot.id])}});
      std::vector<Json> skipped;
      // The first window loads the toolkit and the fonts, which takes seconds on a busy machine and
      // longer under the sanitizers.
      auto opened = session_.engine().wait_event("editor-opened", kOpenTime, &skipped);
      for (const Json& event : skipped)
        if (event.value("event", "") == "error") return std::unexpected(slot.name + ": " + event.value("message", ""));
      if (!opened) return std::unexpected(slot.name + ": the engine opened no window");
      states_[slot.id].generic = opened->value("generic", false);
      session_.engine().send({{"cmd", "update-editor"}, {"id", slot.id}, {"header", header_for(slot, input_label_, states_[slot.id])}});
      std::printf("opened:  %d. %s  (%s, %d x %d)\n", slot.id, slot.name.c_str(),
                  states_[slot.id].generic ? "generic controls" : "its own editor", opened->value("width", 0),
                  opened->value("height", 0));
      open_.insert(slot.id);
    }
    return {};
  }

  // Feeds the engine in real time until `until` says stop (checked every period).
  template <typename Until>
  std::expected<void, std::string> play(Until until) {
    const auto period_length = std::chrono::duration<double>(static_cast<double>(kPeriod) / input_.rate);
    const auto started = std::chrono::steady_clock::now();
    for (std::uint64_t n = 0; !until(); ++n) {
      if (interruption()) return std::unexpected(interrupted_text());
      std::this_thread::sleep_until(started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  period_length * static_cast<double>(n)));
      for (std::uint32_t f = 0; f < kPeriod; ++f, position_ = (position_ + 1) % input_.frames()) {
        session_.block().input(0, 0)[f] = input_.left[position_];
        session_.block().input(0, 1)[f] = input_.right[position_];
      }
      if (!session_.block().run_period(kPeriod)) return std::unexpected("the engine stopped processing");
      while (auto event = session_.engine().next_event(Millis(0))) handle(*event);
    }
    return {};
  }

  bool anyOpen() const { return !open_.empty(); }

  // Windows may overlap: each comes to the front and redraws (audio keeps playing) before its picture.
  std::expected<void, std::string> saveScreenshots(const std::string& folder) {
    X11Session x11;
    if (!x11.ok()) return std::unexpected("cannot open the X display");
    std::filesystem::create_directories(folder);
    for (unsigned long window : x11.windows_of(session_.engine().pid())) {
      x11.raise(window);
      const auto redrawn = std::chrono::steady_clock::now() + kRedrawTime;
      if (auto played = play([&] { return std::chrono::steady_clock::now() >= redrawn; }); !played) return played;
      const std::string title = x11.title(window);
      for (const SlotInfo& slot : session_.slots()) {
        if (titles_[slot.id] != title) continue;
        const std::string path = (std::filesystem::path(folder) / picture_name(slot)).string();
        if (!x11.save_png(window, path)) return std::unexpected("cannot read the window of " + slot.name);
        std::printf("saved:   %s\n", path.c_str());
      }
    }
    return {};
  }

  void closeAll() {
    for (int id : std::set<int>(open_)) {
      session_.engine().send({{"cmd", "close-editor"}, {"id", id}});
      session_.engine().wait_event("editor-closed", Millis(5000));
      open_.erase(id);
    }
  }

 private:
  // The plug-in's name, numbered from the second window of the same name on ("ZamComp (2)"): the
  // person tells the windows apart, and each picture is taken of its own window.
  std::string windowTitle(const SlotInfo& slot) const {
    int same = 1;
    for (const auto& [id, title] : titles_) same += title == slot.name || title.starts_with(slot.name + " (");
    return same == 1 ? slot.name : slot.name + " (" + std::to_string(same) + ")";
  }

  void handle(const Json& event) {
    const std::string name = event.value("event", "");
    const int id = event.value("slot", 0);
    const SlotInfo* slot = session_.slot(id);
    if (name == "editor-closed") {
      open_.erase(id);
      std::printf("closed:  %d. %s\n", id, slot ? slot->name.c_str() : "?");
    } else if (name == "editor-action" && slot) {
      const std::string action = event.value("action", "");
      std::printf("action:  %d. %s: %s\n", id, slot->name.c_str(), action.c_str());
      follow(*slot, action);
    }
    std::fflush(stdout);
  }

  // What the app does for the actions this driver can carry out itself.
  void follow(const SlotInfo& slot, const std::string& action) {
    HeaderState& state = states_[slot.id];
    if (action == "power") {
      state.on = !state.on;
      session_.engine().send({{"cmd", "set-bypass"}, {"id", slot.id}, {"on", !state.on}});
    } else if (action == "generic") {
      state.generic = !state.generic;
      session_.engine().send({{"cmd", "set-generic"}, {"id", slot.id}, {"on", state.generic}});
    } else {
      return;
    }
    session_.engine().send({{"cmd", "update-editor"}, {"id", slot.id}, {"header", header_for(slot, input_label_, state)}});
  }

  ChainSession& session_;
  StereoAudio input_;
  std::string input_label_;
  std::size_t position_ = 0;
  std::set<int> open_;
  std::map<int, HeaderState> states_;
  std::map<int, std::string> titles_;  // each slot's window title
};

}  // namespace

int run_edit(std::span<const std::string> arg_list) {
  auto args = parse_args(arg_list, kOptions);
  if (args && args->flag("help")) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  if (!args) return fail("edit", args.error() + "\n" + kUsage, kExitUsage);
  if (args->positional().empty()) return fail("edit", std::string("name at least one plug-in\n") + kUsage, kExitUsage);

  SessionConfig config;
  config.engine_path = args->value("engine").value_or(default_engine_path());
  config.period = kPeriod;
  for (const auto& text : args->positional()) config.plugins.push_back(parse_plugin_ref(text));
  StereoAudio input;
  std::string input_label = "Test Signal";
  if (auto in = args->value("in")) {
    auto read = read_audio_file(*in);
    if (!read) return fail("edit", read.error());
    if (read->frames() == 0) return fail("edit", *in + " holds no audio");
    input = std::move(*read);
    input_label = std::filesystem::path(*in).filename().string();
  } else {
    input = generated_test_signal(48000, 4.0);
  }
  config.rate = input.rate;

  auto session = ChainSession::open(config);
  if (!session) return fail("edit", session.error());
  EditSession edit(*session, std::move(input), input_label);
  if (auto opened = edit.openEditors(); !opened) return fail("edit", opened.error());

  if (auto folder = args->value("screenshot")) {
    const auto until = std::chrono::steady_clock::now() + kDrawTime;
    if (auto played = edit.play([&] { return std::chrono::steady_clock::now() >= until; }); !played)
      return fail("edit", played.error());
    if (auto saved = edit.saveScreenshots(*folder); !saved) return fail("edit", saved.error());
    edit.closeAll();
  } else {
    std::printf("playing: close the windows (Ctrl+W) to end\n");
    std::fflush(stdout);
    if (auto played = edit.play([&] { return !edit.anyOpen(); }); !played) return fail("edit", played.error());
  }
  if (auto closed = session->close(); !closed) return fail("edit", closed.error());
  return kExitOk;
}

}  // namespace velt::drive
