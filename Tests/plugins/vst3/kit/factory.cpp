// The class factory, the module entry point and the probe of every test plug-in.
#include <algorithm>
#include <cstring>
#include <string>

#include <pluginterfaces/base/ipluginbase.h>

#include "plugin_kit.h"
#include "plugin_object.h"
#include "scan_trouble.h"

namespace velt_test {

using namespace Steinberg;

namespace {

VstProbe g_probe;

bool gives(ClassInfoForm form) { return (velt_vst3_probe()->class_info_forms & form) != 0; }

// UTF-8 text into a fixed char16 field, terminated and truncated to size.
template <std::size_t N>
void copy_text16(char16 (&dst)[N], const char* text) {
  std::u16string units;
  for (const char* c = text; *c != 0;) {
    const auto byte = static_cast<unsigned char>(*c);
    const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : 3;  // the texts here stay in the first plane
    char32_t point = length == 1 ? byte : length == 2 ? byte & 0x1F : byte & 0x0F;
    for (int i = 1; i < length; ++i) point = (point << 6) | (static_cast<unsigned char>(c[i]) & 0x3F);
    units.push_back(static_cast<char16_t>(point));
    c += length;
  }
  const std::size_t n = std::min(units.size(), N - 1);
  for (std::size_t i = 0; i < n; ++i) dst[i] = units[i];
  dst[n] = 0;
}

class Factory final : public IPluginFactory3 {
 public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (obj == nullptr) return kInvalidArgument;
    if (std::memcmp(iid, FUnknown_iid, sizeof(TUID)) == 0 || std::memcmp(iid, IPluginFactory_iid, sizeof(TUID)) == 0 ||
        std::memcmp(iid, IPluginFactory2_iid, sizeof(TUID)) == 0 ||
        (std::memcmp(iid, IPluginFactory3_iid, sizeof(TUID)) == 0 && gives(kUnicodeClassInfo))) {
      addRef();
      *obj = static_cast<IPluginFactory3*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return static_cast<uint32>(++refs_); }
  uint32 PLUGIN_API release() override {
    const int32 left = --refs_;
    if (left == 0) delete this;
    return static_cast<uint32>(left);
  }

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override {
    if (info == nullptr) return kInvalidArgument;
    *info = PFactoryInfo{};
    copy_text(info->vendor, PFactoryInfo::kNameSize, bundle_description().factory_vendor);
    return kResultOk;
  }
  int32 PLUGIN_API countClasses() override { return bundle_description().class_count; }

  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override {
    const ClassDescription* described = classAt(index);
    if (described == nullptr || info == nullptr) return kInvalidArgument;
    if (!gives(kPlainClassInfo)) return kNotImplemented;
    std::memcpy(info->cid, described->cid, sizeof(TUID));
    info->cardinality = PClassInfo::kManyInstances;
    copy_text(info->category, PClassInfo::kCategorySize, described->category);
    copy_text(info->name, PClassInfo::kNameSize, described->name);
    return kResultOk;
  }

  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override {
    const ClassDescription* described = classAt(index);
    if (described == nullptr || info == nullptr) return kInvalidArgument;
    if (!gives(kClassInfo2)) return kNotImplemented;
    *info = PClassInfo2();
    std::memcpy(info->cid, described->cid, sizeof(TUID));
    info->cardinality = PClassInfo::kManyInstances;
    copy_text(info->category, PClassInfo::kCategorySize, described->category);
    copy_text(info->name, PClassInfo::kNameSize, described->name);
    copy_text(info->subCategories, PClassInfo2::kSubCategoriesSize, described->sub_categories);
    copy_text(info->vendor, PClassInfo2::kVendorSize, described->vendor);
    copy_text(info->version, PClassInfo2::kVersionSize, "1.2.3");
    copy_text(info->sdkVersion, PClassInfo2::kVersionSize, "VST 3.7.10");
    return kResultOk;
  }

  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override {
    const ClassDescription* described = classAt(index);
    if (described == nullptr || info == nullptr) return kInvalidArgument;
    if (!gives(kUnicodeClassInfo)) return kNotImplemented;
    *info = PClassInfoW();
    std::memcpy(info->cid, described->cid, sizeof(TUID));
    info->cardinality = PClassInfo::kManyInstances;
    copy_text(info->category, PClassInfo::kCategorySize, described->category);
    copy_text16(info->name, (std::string(described->name) + " \u2013 wide").c_str());
    copy_text(info->subCategories, PClassInfoW::kSubCategoriesSize, described->sub_categories);
    copy_text16(info->vendor, described->vendor);
    copy_text16(info->version, "3.0.0");
    copy_text16(info->sdkVersion, "VST 3.7.10");
    return kResultOk;
  }

  tresult PLUGIN_API setHostContext(FUnknown*) override { return kResultOk; }

  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override {
    if (obj == nullptr) return kInvalidArgument;
    *obj = nullptr;
    const BundleDescription& bundle = bundle_description();
    for (int i = 0; i < bundle.class_count; ++i) {
      if (std::memcmp(bundle.classes[i].cid, cid, sizeof(TUID)) != 0) continue;
      if (bundle.classes[i].role == Role::other) return kResultFalse;
      if (bundle.classes[i].role != Role::controller && velt_vst3_probe()->component_creation_fails) return kResultFalse;
      auto* object = new PluginObject(bundle.classes[i].role);
      const tresult result = object->queryInterface(reinterpret_cast<const char*>(iid), obj);
      object->release();
      return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kInvalidArgument;
  }

 private:
  ~Factory() = default;
  const ClassDescription* classAt(int32 index) const {
    const BundleDescription& bundle = bundle_description();
    return index >= 0 && index < bundle.class_count ? &bundle.classes[index] : nullptr;
  }
  std::atomic<int32> refs_{1};
};

}  // namespace

void add_standard_params(VstProbe& probe) {
  using Steinberg::Vst::ParameterInfo;
  const ProbeParam params[] = {
      {0, "Gain", "dB", 0, 0.5, -24.0, 24.0, ParameterInfo::kCanAutomate, 0, false},
      {1, "Mode", "", 2, 0.0, 0.0, 2.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsList, 0, false},
      {2, "Bypass", "", 1, 0.0, 0.0, 1.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, 0, false},
  };
  probe.param_count = 3;
  for (int i = 0; i < 3; ++i) probe.params[i] = params[i];
}

}  // namespace velt_test

namespace {
struct ProbeInit {
  ProbeInit() { velt_vst3_probe_reset(); }
} g_probe_init;
}  // namespace

extern "C" {

SMTG_EXPORT_SYMBOL velt_test::VstProbe* velt_vst3_probe() { return &velt_test::g_probe; }

SMTG_EXPORT_SYMBOL void velt_vst3_probe_reset() {
  velt_test::g_probe = velt_test::VstProbe{};
  if (velt_test::bundle_description().defaults != nullptr) velt_test::bundle_description().defaults(velt_test::g_probe);
}

SMTG_EXPORT_SYMBOL std::int32_t velt_vst3_restart_component(std::int32_t flags) {
  Steinberg::Vst::IComponentHandler* handler = velt_test::g_component_handler.load();
  return handler == nullptr ? Steinberg::kResultFalse : handler->restartComponent(flags);
}

SMTG_EXPORT_SYMBOL bool ModuleEntry(void*) {
  ++velt_test::g_probe.module_entry_calls;
  return velt_test::g_probe.module_entry_result;
}

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
  velt_scan_test::act_out(static_cast<velt_scan_test::ScanTrouble>(velt_test::g_probe.factory_trouble));
  return new velt_test::Factory();
}

}  // extern "C"
