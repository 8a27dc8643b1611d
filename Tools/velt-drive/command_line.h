// Options of the velt-drive subcommands: "--name value", "--name=value", flags, repeated options,
// and the numbers they carry.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace velt::drive {

struct OptionSpec {
  enum class Kind { Flag, Value, Repeated };
  std::string name;  // without the leading dashes
  Kind kind;
};

class ParsedArgs {
 public:
  bool flag(const std::string& name) const { return values_.contains(name); }
  std::optional<std::string> value(const std::string& name) const;
  std::vector<std::string> all(const std::string& name) const;
  const std::vector<std::string>& positional() const { return positional_; }

  // The option as a number within [min, max]; `fallback` when absent.
  std::expected<std::uint32_t, std::string> u32(const std::string& name, std::uint32_t fallback, std::uint32_t min,
                                                std::uint32_t max) const;
  std::expected<double, std::string> number(const std::string& name, double fallback, double min, double max) const;

 private:
  friend std::expected<ParsedArgs, std::string> parse_args(std::span<const std::string>, std::span<const OptionSpec>);
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> positional_;
};

std::expected<ParsedArgs, std::string> parse_args(std::span<const std::string> args, std::span<const OptionSpec> spec);

}  // namespace velt::drive
