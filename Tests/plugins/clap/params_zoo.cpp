// Parameters of every kind the adapter must list and convert, in this index order:
//   id 1  "Hidden"       hidden
//   id 2  "Read Only"    read-only, automatable, 0..1
//   id 3  "Manual"       not automatable, 0..1
//   id 4  "Three Way"    stepped 0..2, texts "Low" "Mid" "High" both ways
//   id 5  "Twenty Five"  stepped 0..24, no texts
//   id 6  "Frequency"    20..20000 default 440, texts "440.0 Hz" both ways
//   id 7  "Fixed"        min = max = 5
//   (an index whose information the plug-in does not return)
//   id 9  "Steps"        stepped 0..3
//   id 10 "Blank"        -1..1, value_to_text answers an empty text
//   id 12 "Plain"        -1..1, value_to_text refuses
// Changes arrive through process and flush.
#include <cmath>
#include <cstdlib>
#include <map>

#include "simple_effects.h"

namespace {

using namespace testclap;

struct ParamDeclaration {
  clap_id id;
  const char* name;
  std::uint32_t flags;
  double min;
  double max;
  double def;
};

constexpr std::uint32_t kAuto = param_is_automatable;
constexpr ParamDeclaration kDeclarations[] = {
    {1, "Hidden", param_is_hidden | kAuto, 0.0, 1.0, 0.5},
    {2, "Read Only", param_is_readonly | kAuto, 0.0, 1.0, 0.25},
    {3, "Manual", 0, 0.0, 1.0, 0.0},
    {4, "Three Way", param_is_stepped | kAuto, 0.0, 2.0, 1.0},
    {5, "Twenty Five", param_is_stepped | kAuto, 0.0, 24.0, 0.0},
    {6, "Frequency", kAuto, 20.0, 20000.0, 440.0},
    {7, "Fixed", kAuto, 5.0, 5.0, 5.0},
    {0, nullptr, 0, 0, 0, 0},  // get_info refuses this index
    {9, "Steps", param_is_stepped | kAuto, 0.0, 3.0, 0.0},
    {10, "Blank", kAuto, -1.0, 1.0, 0.0},
    {12, "Plain", kAuto, -1.0, 1.0, 0.0},
};
constexpr std::uint32_t kCount = sizeof kDeclarations / sizeof kDeclarations[0];

const char* const kThreeWay[] = {"Low", "Mid", "High"};

const ParamDeclaration* declaration_of(clap_id id) {
  for (const ParamDeclaration& declared : kDeclarations) {
    if (declared.name && declared.id == id) return &declared;
  }
  return nullptr;
}

class ParamsZoo final : public PassThrough {
 public:
  ParamsZoo(const clap_host* host, const clap_plugin_descriptor* d) : PassThrough(host, d) {
    for (const ParamDeclaration& declared : kDeclarations) {
      if (declared.name) values_[declared.id] = declared.def;
    }
  }

  clap_process_status process(const clap_process& process) override {
    apply(process.in_events);
    return PassThrough::process(process);
  }

  void apply(const clap_input_events* events) {
    for_each_param_value(events, [this](clap_id id, double value) {
      if (values_.count(id)) values_[id] = value;
    });
  }

  const void* extension(const char* id) override;

  std::map<clap_id, double> values_;
};

ParamsZoo* zoo(const clap_plugin* p) { return static_cast<ParamsZoo*>(Plugin::self(p)); }

bool value_to_text(const clap_plugin*, clap_id id, double value, char* out, std::uint32_t capacity) {
  switch (id) {
    case 4: {
      const long step = std::lround(value);
      if (step < 0 || step > 2) return false;
      std::snprintf(out, capacity, "%s", kThreeWay[step]);
      return true;
    }
    case 6:
      std::snprintf(out, capacity, "%.1f Hz", value);
      return true;
    case 10:
      if (capacity) out[0] = '\0';
      return true;
    default:
      return false;
  }
}

bool text_to_value(const clap_plugin*, clap_id id, const char* text, double* out) {
  if (id == 4) {
    for (int i = 0; i < 3; ++i) {
      if (std::strcmp(text, kThreeWay[i]) == 0) {
        *out = i;
        return true;
      }
    }
    return false;
  }
  if (id == 6) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text) return false;
    while (*end == ' ') ++end;
    if (*end != '\0' && std::strcmp(end, "Hz") != 0) return false;
    *out = value;
    return true;
  }
  return false;
}

constexpr clap_plugin_params kParams = {
    [](const clap_plugin*) { return kCount; },
    [](const clap_plugin*, std::uint32_t index, clap_param_info* info) {
      if (index >= kCount || !kDeclarations[index].name) return false;
      const ParamDeclaration& declared = kDeclarations[index];
      *info = clap_param_info{};
      info->id = declared.id;
      info->flags = declared.flags;
      copy_text(info->name, sizeof info->name, declared.name);
      info->min_value = declared.min;
      info->max_value = declared.max;
      info->default_value = declared.def;
      return true;
    },
    [](const clap_plugin* p, clap_id id, double* value) {
      if (!declaration_of(id)) return false;
      *value = zoo(p)->values_[id];
      return true;
    },
    value_to_text,
    text_to_value,
    [](const clap_plugin* p, const clap_input_events* in, const clap_output_events*) { zoo(p)->apply(in); },
};

const void* ParamsZoo::extension(const char* id) {
  if (std::strcmp(id, ext_params) == 0) return &kParams;
  return PassThrough::extension(id);
}

constexpr const char* kFeatures[] = {"audio-effect", nullptr};
constexpr clap_plugin_descriptor kDescriptor = descriptor("velt.test.params-zoo", "Params Zoo", kFeatures);

}  // namespace

VELT_TEST_CLAP_ENTRY({&kDescriptor, make<ParamsZoo>});
