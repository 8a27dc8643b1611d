// velt-drive check: holds plug-ins to what a host meets, each in an engine of its own (plugin_check),
// and prints what held as a table or JSON, with the exact message of every step that did not.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "bundle_listing.h"
#include "command_line.h"
#include "interruption.h"
#include "plugin_check.h"
#include "plugin_scan.h"
#include "quiet_stderr.h"
#include "subcommands.h"

namespace velt::drive {
namespace {

constexpr const char* kUsage =
    "usage: velt-drive check PLUGIN[#UID]... | --all  [--json] [--engine PATH]\n"
    "  checks each plug-in in an engine of its own: the scan lists it, it loads, its parameters are listed,\n"
    "  one is set and read back, its state is saved and restored in a fresh engine, the test signal goes\n"
    "  through it (finite, not silent), its editor opens and draws (with a display), and it unloads cleanly\n"
    "  PLUGIN    a bundle (every plug-in it holds), PATH#UID, or an installed plug-in's name\n"
    "  --all     every installed plug-in, as velt-drive scan lists them\n"
    "  --json    the results as a JSON array, one object per plug-in\n"
    "  --engine  the velt-engine program (default: the one in this build's Velt.app)\n"
    "  exit status: 0 when every step held or was skipped, 1 when one failed\n";

const OptionSpec kOptions[] = {
    {"all", OptionSpec::Kind::Flag},
    {"json", OptionSpec::Kind::Flag},
    {"engine", OptionSpec::Kind::Value},
    {"help", OptionSpec::Kind::Flag},
};

// One plug-in to check, with what the scan worker made of it.
struct Candidate {
  PluginRef plugin;
  CheckStep listed;
};

CheckStep listed_step(bool held, std::string detail) {
  return {"scan", held ? CheckStep::Result::Held : CheckStep::Result::Failed, std::move(detail)};
}

// The scan's records of the installed plug-ins, from an engine of its own.
std::expected<Json, std::string> scan_records(const std::string& engine_path) {
  SessionConfig config;
  config.engine_path = engine_path;
  config.prepare = false;
  std::optional<ChainSession> session;
  {
    const QuietStandardError quiet(true);  // what the plug-ins print while the scan examines them
    auto opened = ChainSession::open(config);
    if (!opened) return std::unexpected(opened.error());
    session.emplace(std::move(*opened));
  }
  auto records = scan_installed(session->engine());
  if (!records) return std::unexpected("scan: " + records.error());
  if (auto closed = session->close(); !closed) return std::unexpected(closed.error());
  return records;
}

std::expected<std::vector<Candidate>, std::string> installed(const std::string& engine_path) {
  auto records = scan_records(engine_path);
  if (!records) return std::unexpected(records.error());
  std::vector<Candidate> candidates;
  for (const Json& record : *records)
    candidates.push_back({{record.value("path", ""), record.value("uid", "")}, listed_step(true, "listed by the scan")});
  return candidates;
}

// What the command line names: a bundle without a uid stands for every plug-in the scan worker lists
// in it; a name is looked up in a scan.
std::expected<std::vector<Candidate>, std::string> named(const std::string& engine_path, const std::vector<std::string>& texts) {
  std::vector<Candidate> candidates;
  std::optional<Json> records;
  for (const std::string& text : texts) {
    PluginRef plugin = parse_plugin_ref(text);
    if (names_a_scanned_plugin(plugin)) {
      if (!records) {
        auto scanned = scan_records(engine_path);
        if (!scanned) return std::unexpected(scanned.error());
        records = std::move(*scanned);
      }
      auto found = plugin_named(*records, plugin.path);
      if (!found) return std::unexpected(found.error());
      candidates.push_back({*found, listed_step(true, "listed by the scan")});
      continue;
    }
    auto entries = [&] {
      const QuietStandardError quiet(true);
      return list_bundle(engine_path, plugin.path);
    }();
    if (!entries) {
      candidates.push_back({plugin, listed_step(false, entries.error())});
      continue;
    }
    const bool listed = plugin.uid.empty() || std::ranges::any_of(*entries, [&](const BundleEntry& e) { return e.uid == plugin.uid; });
    if (!plugin.uid.empty() || entries->size() == 1) {
      candidates.push_back({plugin, listed_step(listed, listed ? "listed by the scan worker" : "the scan worker does not list " + plugin.uid)});
      continue;
    }
    for (const BundleEntry& entry : *entries) candidates.push_back({{plugin.path, entry.uid}, listed_step(true, "listed by the scan worker")});
  }
  return candidates;
}

const char* result_word(CheckStep::Result result) {
  return result == CheckStep::Result::Held ? "ok" : result == CheckStep::Result::Failed ? "FAILED" : "-";
}

const char* result_name(CheckStep::Result result) {
  return result == CheckStep::Result::Held ? "held" : result == CheckStep::Result::Failed ? "failed" : "skipped";
}

std::string label(const PluginCheck& check) { return check.name + " (" + check.format + ")"; }

void print_table(const std::vector<PluginCheck>& checks) {
  std::size_t width = 7;
  for (const PluginCheck& check : checks) width = std::max(width, label(check).size());
  const auto print_row = [&](const std::string& first, const std::vector<std::string>& columns) {
    std::string line = first + std::string(width - first.size(), ' ');
    for (const std::string& column : columns) line += "  " + column + std::string(7 - std::min<std::size_t>(7, column.size()), ' ');
    std::printf("%s\n", line.substr(0, line.find_last_not_of(' ') + 1).c_str());
  };
  std::vector<std::string> headings;
  for (std::string name : check_step_names()) {
    std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    headings.push_back(name);
  }
  print_row("PLUG-IN", headings);
  for (const PluginCheck& check : checks) {
    std::vector<std::string> results;
    for (const CheckStep& s : check.steps) results.push_back(result_word(s.result));
    print_row(label(check), results);
  }
  // Under the table: every step that failed with its message, and why steps were skipped.
  for (const PluginCheck& check : checks) {
    const bool noted = std::ranges::any_of(check.steps, [](const CheckStep& s) { return s.result != CheckStep::Result::Held; });
    if (!noted) continue;
    std::printf("\n%s  %s%s\n", label(check).c_str(), check.plugin.path.c_str(), check.plugin.uid.empty() ? "" : ("#" + check.plugin.uid).c_str());
    for (const CheckStep& s : check.steps)
      if (s.result != CheckStep::Result::Held) std::printf("  %-7s %s: %s\n", s.name.c_str(), result_name(s.result), s.detail.c_str());
  }
}

Json as_json(const std::vector<PluginCheck>& checks) {
  Json out = Json::array();
  for (const PluginCheck& check : checks) {
    Json steps = Json::array();
    for (const CheckStep& s : check.steps) steps.push_back({{"step", s.name}, {"result", result_name(s.result)}, {"detail", s.detail}});
    out.push_back({{"name", check.name}, {"format", check.format}, {"path", check.plugin.path}, {"uid", check.plugin.uid},
                   {"ok", !check.failed()}, {"steps", steps}});
  }
  return out;
}

}  // namespace

int run_check(std::span<const std::string> arg_list) {
  auto args = parse_args(arg_list, kOptions);
  if (args && args->flag("help")) return std::fputs(kUsage, stdout), kExitOk;
  if (!args) return fail("check", args.error() + "\n" + kUsage, kExitUsage);
  const bool all = args->flag("all");
  if (all == !args->positional().empty()) return fail("check", std::string("name the plug-ins to check, or --all\n") + kUsage, kExitUsage);
  const std::string engine_path = args->value("engine").value_or(default_engine_path());

  auto candidates = all ? installed(engine_path) : named(engine_path, args->positional());
  if (!candidates) return fail("check", candidates.error());
  if (candidates->empty()) return fail("check", "no plug-ins to check");
  std::vector<PluginCheck> checks;
  for (const Candidate& candidate : *candidates) {
    if (interruption()) return fail("check", interrupted_text());
    checks.push_back(check_plugin(engine_path, candidate.plugin, candidate.listed));
  }
  if (args->flag("json")) std::printf("%s\n", as_json(checks).dump(2, ' ', false, Json::error_handler_t::replace).c_str());
  else print_table(checks);
  const bool failed = std::ranges::any_of(checks, &PluginCheck::failed);
  return failed ? kExitFailed : kExitOk;
}

}  // namespace velt::drive
