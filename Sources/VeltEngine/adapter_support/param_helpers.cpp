#include "param_helpers.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace mosk {
namespace {

constexpr std::int64_t kAllValuesCap = 4096;
constexpr std::int64_t kDefaultGridMaxSteps = 64;

// Whole-text glob match: "*" absorbs any run of bytes, "?" one byte. On a mismatch the last "*" seen
// absorbs one more byte and matching resumes after it.
bool pattern_matches(const std::string& pattern, const std::string& text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string::npos;  // position of the last "*" in the pattern
  std::size_t star_text = 0;             // text position that "*" was last tried against
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<double> evenly_spaced(std::int64_t n) {
  if (n <= 1) return {0.0};
  std::vector<double> positions;
  positions.reserve(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) positions.push_back(static_cast<double>(i) / static_cast<double>(n - 1));
  return positions;
}

bool is_space_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string squeezed_lower(const char* begin, const char* end) {
  std::string out;
  for (const char* c = begin; c != end; ++c) {
    if (!is_space_byte(*c)) out.push_back(ascii_lower(*c));
  }
  return out;
}

// strtod under the "C" locale: a GUI toolkit may switch the process locale to one with a decimal comma.
double strtod_c(const char* text, char** end) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text, end, c_locale);
}

}  // namespace

bool parameter_selected(const ParameterQuery& query, const std::string& id, const std::string& name,
                        bool automatable) {
  if (query.automatable_only && !automatable) return false;
  if (query.match.empty()) return true;
  for (const auto& pattern : query.match) {
    if (pattern_matches(pattern, id) || pattern_matches(pattern, name)) return true;
  }
  return false;
}

std::expected<std::vector<double>, Error> value_point_grid(bool discrete, std::int64_t step_count,
                                                           const ValuePointRequest& request) {
  if (request.mode == ValuePointRequest::ALL && discrete) {
    if (step_count > kAllValuesCap) {
      return std::unexpected(make_error(ExitCode::USAGE_ERROR,
                                        "parameter has " + std::to_string(step_count) +
                                            " discrete values; --value-points all is capped at " +
                                            std::to_string(kAllValuesCap),
                                        "Use --value-points <n> for a bounded uniform sample."));
    }
    if (step_count >= 2) return evenly_spaced(step_count);
    if (step_count == 1) return std::vector<double>{0.0};
  }
  if (request.mode == ValuePointRequest::COUNT) {
    std::int64_t n = request.count;
    if (discrete && step_count > 0) n = std::min<std::int64_t>(step_count, request.count);
    return evenly_spaced(n);
  }
  if (discrete && step_count >= 2 && step_count <= kDefaultGridMaxSteps) return evenly_spaced(step_count);
  return std::vector<double>{0.0, 0.25, 0.5, 0.75, 1.0};
}

std::string fmt_norm(double value) {
  if (!std::isfinite(value)) return "0.0";
  // to_chars in general form with a precision prints exactly what printf "%.6g" prints in the C locale.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  std::string text(buffer, result.ptr);
  if (text.find('.') == std::string::npos && text.find('e') == std::string::npos) text += ".0";
  return text;
}

std::optional<double> plain_from_number_text(const std::string& text, const std::string& unit) {
  const char* begin = text.c_str();
  char* number_end = nullptr;
  const double number = strtod_c(begin, &number_end);
  if (number_end == begin || !std::isfinite(number)) return std::nullopt;

  const std::string rest = squeezed_lower(number_end, begin + text.size());
  if (rest.empty()) return number;
  const std::string unit_key = squeezed_lower(unit.data(), unit.data() + unit.size());
  if (unit_key.empty()) return std::nullopt;
  if (rest == unit_key) return number;
  if (rest == "k" + unit_key) return number * 1000.0;
  return std::nullopt;
}

}  // namespace mosk
