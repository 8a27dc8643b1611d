#include "category.h"

#include <array>
#include <string_view>

namespace mosk {

namespace {

struct Family {
  std::string_view result;
  std::array<std::string_view, 6> keywords;  // unused entries stay empty
};

// Tested in this order; the first family with a keyword anywhere in the text wins.
constexpr std::array<Family, 5> kFamilies = {{
    {"limiter", {"limiter", "maximizer"}},
    {"reverb", {"reverb", "room"}},
    {"delay", {"delay"}},
    {"dynamics", {"compressor", "dynamics", "gate", "expander", "transient", "de-esser"}},
    {"eq", {"eq", "filter"}},
}};

}  // namespace

std::string category_from_tags(std::string tags) {
  for (char& c : tags) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const Family& family : kFamilies) {
    for (std::string_view keyword : family.keywords) {
      if (!keyword.empty() && tags.find(keyword) != std::string::npos) return std::string(family.result);
    }
  }
  return {};
}

}  // namespace mosk
