// The catalogue of the plug-in's program lists, read through the controller's IUnitInfo. Bounded: at
// most 1024 lists and 4096 programs over all lists are expanded; larger catalogues are refused rather
// than truncated. Main thread.
#include <cmath>

#include <pluginterfaces/vst/ivstunits.h>

#include "vst3/live_processing.h"
#include "vst3/vst3_impl.h"
#include "vst3/vst3_text.h"
#include "platform/thread_role.h"

namespace mosk {

using namespace Steinberg;

namespace {

constexpr std::int64_t kMaxLists = 1024;
constexpr std::int64_t kMaxEntries = 4096;

// The program-change parameter of a unit, with the fields the catalogue shows.
const Vst::ParameterInfo* program_selector(const std::vector<Vst::ParameterInfo>& params, Vst::UnitID unit) {
  for (const Vst::ParameterInfo& info : params) {
    if (info.unitId == unit && (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0) return &info;
  }
  return nullptr;
}

}  // namespace

std::expected<ProgramCatalog, Error> Vst3Adapter::programs(bool expand) {
  thread_role::expect_main();
  ProgramCatalog catalog;
  catalog.availability = Availability::UNSUPPORTED;
  Vst::IEditController* controller = impl_->controller;
  if (controller == nullptr) return catalog;
  void* answer = nullptr;
  if (controller->queryInterface(Vst::IUnitInfo_iid, &answer) != kResultOk || answer == nullptr) return catalog;
  IPtr<Vst::IUnitInfo> units = owned(static_cast<Vst::IUnitInfo*>(answer));

  const int32 list_count = units->getProgramListCount();
  if (list_count < 0) {
    return std::unexpected(
        make_error(ExitCode::PLUGIN_LOAD_FAILED, "VST3 IUnitInfo returned a negative program-list count."));
  }
  catalog.availability = Availability::SUPPORTED;
  catalog.list_count = static_cast<std::uint64_t>(list_count);
  if (!expand) return catalog;
  if (list_count > kMaxLists) {
    return std::unexpected(make_error(ExitCode::USAGE_ERROR,
                                      "VST3 program catalog contains more than " + std::to_string(kMaxLists) + " lists.",
                                      "Use the parameter table instead of expanding this catalog."));
  }

  std::vector<Vst::UnitInfo> unit_infos;
  const int32 unit_count = units->getUnitCount();
  for (int32 i = 0; i < unit_count; ++i) {
    Vst::UnitInfo info{};
    if (units->getUnitInfo(i, info) == kResultOk) unit_infos.push_back(info);
  }
  std::vector<Vst::ParameterInfo> params;
  const int32 param_count = controller->getParameterCount();
  for (int32 i = 0; i < param_count; ++i) {
    Vst::ParameterInfo info{};
    if (controller->getParameterInfo(i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsHidden) == 0) {
      params.push_back(info);
    }
  }

  std::int64_t total = 0;
  for (int32 m = 0; m < list_count; ++m) {
    Vst::ProgramListInfo info{};
    if (units->getProgramListInfo(m, info) != kResultOk || info.programCount < 0) {
      return std::unexpected(make_error(ExitCode::PLUGIN_LOAD_FAILED,
                                        "VST3 IUnitInfo failed to describe program list index " + std::to_string(m) +
                                            "."));
    }
    if (total + info.programCount > kMaxEntries) {
      return std::unexpected(make_error(
          ExitCode::USAGE_ERROR, "VST3 program catalog contains more than " + std::to_string(kMaxEntries) + " entries.",
          "Use the parameter table and the program selector's plugin-supplied value points instead of expanding this "
          "catalog."));
    }
    total += info.programCount;

    ProgramList list;
    list.id = std::to_string(info.id);
    list.name = vst3host::utf16_to_utf8(info.name, 128);
    list.program_count = info.programCount;
    for (const Vst::UnitInfo& unit : unit_infos) {
      if (unit.programListId != info.id) continue;
      list.unit_id = std::to_string(unit.id);
      list.unit_name = vst3host::utf16_to_utf8(unit.name, 128);
      if (const Vst::ParameterInfo* selector = program_selector(params, unit.id)) {
        list.has_selector = true;
        list.selector_id = std::to_string(selector->id);
        list.selector_name = vst3host::utf16_to_utf8(selector->title, 128);
        const double current = vst3live::current_value(*impl_, selector->id);
        if (std::isfinite(current) && current >= 0.0 && current <= 1.0 && info.programCount >= 1 &&
            selector->stepCount == info.programCount - 1) {
          list.has_current = true;
          list.current_index = static_cast<std::int64_t>(std::round(current * selector->stepCount));
        }
      }
      break;
    }
    list.entries.reserve(static_cast<std::size_t>(info.programCount));
    for (int32 j = 0; j < info.programCount; ++j) {
      Vst::String128 name = {};
      const bool named = units->getProgramName(info.id, j, name) == kResultOk;
      list.entries.push_back({j, named ? vst3host::utf16_to_utf8(name, 128) : std::string()});
    }
    if (list.has_current && list.current_index >= 0 && list.current_index < info.programCount) {
      list.current_name = list.entries[static_cast<std::size_t>(list.current_index)].name;
    }
    catalog.lists.push_back(std::move(list));
  }
  return catalog;
}

}  // namespace mosk
