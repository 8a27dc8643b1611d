#include "command_line.h"

#include <charconv>
#include <cmath>

namespace velt::drive {

std::optional<std::string> ParsedArgs::value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::vector<std::string> ParsedArgs::all(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

std::expected<std::uint32_t, std::string> ParsedArgs::u32(const std::string& name, std::uint32_t fallback,
                                                          std::uint32_t min, std::uint32_t max) const {
  auto text = value(name);
  if (!text) return fallback;
  std::uint32_t parsed = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), parsed);
  if (error != std::errc() || end != text->data() + text->size() || parsed < min || parsed > max)
    return std::unexpected("--" + name + " takes a whole number from " + std::to_string(min) + " to " +
                           std::to_string(max) + ", not \"" + *text + "\"");
  return parsed;
}

std::expected<double, std::string> ParsedArgs::number(const std::string& name, double fallback, double min,
                                                      double max) const {
  auto text = value(name);
  if (!text) return fallback;
  double parsed = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), parsed);
  if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(parsed) || parsed < min ||
      parsed > max)
    return std::unexpected("--" + name + " takes a number from " + std::to_string(min) + " to " +
                           std::to_string(max) + ", not \"" + *text + "\"");
  return parsed;
}

std::expected<ParsedArgs, std::string> parse_args(std::span<const std::string> args, std::span<const OptionSpec> spec) {
  ParsedArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--") || arg == "--") {
      parsed.positional_.push_back(arg);
      continue;
    }
    std::string name = arg.substr(2);
    std::optional<std::string> inline_value;
    if (auto eq = name.find('='); eq != std::string::npos) {
      inline_value = name.substr(eq + 1);
      name.resize(eq);
    }
    const OptionSpec* option = nullptr;
    for (const auto& s : spec)
      if (s.name == name) option = &s;
    if (!option) return std::unexpected("unknown option --" + name);
    auto& slot = parsed.values_[name];
    if (option->kind == OptionSpec::Kind::Flag) {
      if (inline_value) return std::unexpected("--" + name + " takes no value");
      continue;
    }
    if (!inline_value) {
      if (i + 1 >= args.size()) return std::unexpected("--" + name + " needs a value");
      inline_value = args[++i];
    }
    if (option->kind == OptionSpec::Kind::Value) slot.clear();  // the last one wins
    slot.push_back(*inline_value);
  }
  return parsed;
}

}  // namespace velt::drive
