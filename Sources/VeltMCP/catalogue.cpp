#include "catalogue.h"

namespace velt::mcp {
namespace {

constexpr PropertySchema chainID{"string", "The chain's id, from chains."};
constexpr PropertySchema pluginID{"number", "The plug-in's id in its chain, from chains."};
constexpr PropertySchema position{"number", "Its place in the chain, 1 being the top, where the sound enters."};

constexpr PropertySchema text(std::string_view description) { return {"string", description}; }
constexpr PropertySchema number(std::string_view description) { return {"number", description}; }
constexpr PropertySchema boolean(std::string_view description) { return {"boolean", description}; }

std::vector<Tool> buildCatalogue() {
  return {
      {"status",
       "What Velt is doing now. state is Processing, Using Original Audio (a plug-in should be heard but the "
       "original sound plays instead), or Not Processing. Also macOS's System Audio Recording permission, the "
       "output device, sample rate, buffer size, whether macOS opens Velt at login, and the problem Velt's "
       "window shows, if any.",
       {}, {}, true},
      {"chains",
       "Every chain in Velt with its plug-ins, in the order the sound passes through them. inSound is true for "
       "a chain heard now: its output is the current device, it is not bypassed, its app is not excluded, and "
       "Velt is processing. Each plug-in has its id, bypass, preset, and state: Loaded, Loading, Failed or "
       "Quarantined (held back after a crash), with the reason when there is one. delay, when there is one, is "
       "how many milliseconds the plug-in says it holds the sound back, which puts the sound behind a video's "
       "picture.",
       {}, {}, true},
      {"inputs_and_outputs",
       "What a chain can take: inputs are All Apps and the apps playing sound now or named by a chain, less the "
       "excluded apps; outputs are All Outputs and the output devices. new_chain and change_chain take these "
       "names.",
       {}, {}, true},
      {"find_plugins",
       "The installed plug-ins, each once, best match first, as Velt's plug-in pane searches them: by name, "
       "maker, or kind words such as eq, compressor, limiter, reverb or delay. formats lists every installed "
       "format; inserts is the one insert_plugin uses unless told otherwise. Up to 40.",
       {{"search", text("Words to search for; leave out to list all.")}}, {}, true},
      {"new_chain",
       "Makes the chain for an input and an output and selects it in Velt's window. If the pair has a chain "
       "already, selects that one and says existed.",
       {{"input", text("All Apps or an app's name, from inputs_and_outputs.")},
        {"output", text("All Outputs or a device's name, from inputs_and_outputs.")}},
       {"input", "output"}, false},
      {"change_chain",
       "Gives a chain another input or output, its plug-ins going with it, or bypasses it or turns it back on.",
       {{"chain", chainID},
        {"input", text("The new input, from inputs_and_outputs.")},
        {"output", text("The new output, from inputs_and_outputs.")},
        {"bypassed", boolean("True to bypass the whole chain, false to turn it on.")}},
       {"chain"}, false},
      {"delete_chain", "Deletes a chain and its plug-ins.", {{"chain", chainID}}, {"chain"}, false},
      {"insert_plugin",
       "Inserts an installed plug-in into a chain and answers once it has loaded or failed. Heard at once while "
       "the chain is in the sound.",
       {{"chain", chainID},
        {"name", text("The plug-in's name, as find_plugins gives it.")},
        {"position", position},
        {"format", text("AU, VST3 or CLAP, to insert that version instead.")},
        {"openWindow", boolean("True to open the plug-in's window once it has loaded.")}},
       {"chain", "name"}, false},
      {"change_plugin", "Bypasses a plug-in or turns it on, moves it, or opens or closes its window.",
       {{"plugin", pluginID},
        {"bypassed", boolean("True to bypass, false to turn on.")},
        {"position", position},
        {"window", text("open or closed.")}},
       {"plugin"}, false},
      {"remove_plugin", "Removes a plug-in from its chain.", {{"plugin", pluginID}}, {"plugin"}, false},
      {"copy_plugin",
       "Duplicates a plug-in with its settings just below it, or copies it, or with move moves it, to the end "
       "of another chain.",
       {{"plugin", pluginID},
        {"chain", text("Another chain's id, from chains; leave out to duplicate.")},
        {"move", boolean("True to move it to that chain instead of copying.")}},
       {"plugin"}, false},
      {"presets",
       "The presets a plug-in offers, with their folders, the presets saved in Velt (yourPresets), and the one "
       "chosen last (current).",
       {{"plugin", pluginID}}, {"plugin"}, true},
      {"load_preset", "Loads one of a plug-in's presets, or one of Your Presets, and answers once it has it.",
       {{"plugin", pluginID},
        {"preset", text("The preset's name, from presets.")},
        {"folder", text("Its folder, when the name is in more than one; Your Presets for a saved one.")}},
       {"plugin", "preset"}, false},
      {"save_preset", "Saves the plug-in's settings as it is now in Your Presets, under a name.",
       {{"plugin", pluginID}, {"name", text("The preset's name.")}}, {"plugin", "name"}, false},
      {"delete_preset", "Deletes one of Your Presets for the plug-in.",
       {{"plugin", pluginID}, {"name", text("The preset's name, from yourPresets.")}}, {"plugin", "name"}, false},
      {"chain_presets",
       "The chain presets saved in Velt, by name. A chain preset holds a chain's plug-ins in order, each with "
       "its power and settings, and nothing of its input or output, so it goes into any chain.",
       {}, {}, true},
      {"save_chain_preset",
       "Saves a chain's plug-ins, each with its power and settings as they are now, as a chain preset under a "
       "name, replacing one of that name.",
       {{"chain", chainID}, {"name", text("The chain preset's name.")}}, {"chain", "name"}, false},
      {"load_chain_preset",
       "Replaces a chain's plug-ins with a chain preset's, and answers with the chain once they have loaded or "
       "failed. A plug-in not installed on this Mac goes in bypassed, and Failed, so the rest is heard.",
       {{"chain", chainID}, {"preset", text("The chain preset's name, from chain_presets.")}},
       {"chain", "preset"}, false},
      {"parameters",
       "The plug-in's controls a host can move, as Velt's Generic Controls show them: id, name, value as the "
       "plug-in writes it, normalized from 0 to 1, and the choices of a control with a few settings. Up to 100; "
       "search narrows them.",
       {{"plugin", pluginID}, {"search", text("Keeps the controls whose names contain these letters.")}},
       {"plugin"}, true},
      {"set_parameter",
       "Moves one control, as turning it in the plug-in's window would, and answers with the value the plug-in "
       "shows for it. Heard at once. Like a knob turned in the plug-in's window, it is kept with the plug-in's "
       "settings but is not on Velt's undo stack; read the value first to set it back.",
       {{"plugin", pluginID},
        {"parameter", text("The control's id or name, from parameters.")},
        {"value", text("The value as the plug-in writes it: \"-3 dB\", \"500 Hz\", or one of its choices.")},
        {"normalized", number("Or the value from 0 to 1.")}},
       {"plugin", "parameter"}, false},
      {"buffer_size",
       "Sets the frames processed per cycle, as Settings does: 128, 256 or 512. A larger one helps when status "
       "says processing is falling behind; a smaller one lowers the delay.",
       {{"frames", number("128, 256 or 512.")}}, {"frames"}, false},
      {"open_at_login",
       "Has macOS open Velt when the person logs in, or not, as the switch in Settings does. status says whether "
       "it does now.",
       {{"open", boolean("True to open Velt at login, false not to.")}}, {"open"}, false},
      {"excluded_apps",
       "The apps Velt leaves alone, as Settings lists them: Velt does not take their sound, so the Mac plays it "
       "as it would without Velt, with no added delay, and their chains are not heard.",
       {}, {}, true},
      {"add_excluded_app", "Excludes an app, as + in Settings does, and answers with the excluded apps.",
       {{"app", text("Any app on this Mac, running or not: its name as Finder shows it, or its bundle "
                     "identifier.")}},
       {"app"}, false},
      {"remove_excluded_app",
       "Lets Velt take an excluded app's sound again, as - in Settings does, and answers with the excluded apps.",
       {{"app", text("The app's name, from excluded_apps.")}}, {"app"}, false},
      {"undo", "Undoes the last change to chains, plug-ins or presets, as Cmd-Z in Velt's window.", {}, {}, false},
      {"redo", "Redoes the change undo took back.", {}, {}, false},
      {"open_velt", "Opens Velt, which starts processing once macOS allows it, and answers with its status.", {},
       {}, false},
      {"quit_velt",
       "Quits Velt; the Mac then plays as it does without Velt. To silence one chain or plug-in instead, bypass "
       "it.",
       {}, {}, false},
  };
}

}  // namespace

Json Tool::definition() const {
  Json schemaProperties = Json::object();
  for (const Property& property : properties)
    schemaProperties[std::string(property.name)] = {{"type", property.schema.type},
                                                   {"description", property.schema.description}};
  Json requiredNames = Json::array();
  for (const std::string_view argument : required) requiredNames.push_back(argument);
  return {{"name", name},
          {"description", description},
          {"inputSchema", {{"type", "object"}, {"properties", std::move(schemaProperties)}, {"required", std::move(requiredNames)}}},
          {"annotations", {{"readOnlyHint", readOnly}}}};
}

const std::vector<Tool>& tools() {
  static const std::vector<Tool> catalogue = buildCatalogue();
  return catalogue;
}

const Tool* findTool(std::string_view name) {
  for (const Tool& tool : tools())
    if (tool.name == name) return &tool;
  return nullptr;
}

}  // namespace velt::mcp
