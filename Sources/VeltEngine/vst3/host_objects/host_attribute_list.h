// HostAttributeList: the typed key/value list of a HostMessage (or made on its own through
// HostApplication::createInstance). Attributes keep the order of their first insertion; only the type
// byte decides what a getter sees. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <pluginterfaces/vst/ivstattributes.h>

#include "vst3/host_objects/ref_counted.h"

namespace mosk::vst3host {

class HostAttributeList final : public RefCounted<HostAttributeList, Steinberg::Vst::IAttributeList> {
 public:
  static const Steinberg::TUID& interface_iid();

  struct Attr {
    enum Type : std::uint8_t { kInteger = 0, kFloat = 1, kString = 2, kBinary = 3 };
    std::uint8_t type = kInteger;
    std::string key;
    std::int64_t integer_value = 0;
    double float_value = 0.0;
    std::vector<Steinberg::Vst::TChar> string_value;  // with its terminating 0
    std::vector<std::uint8_t> binary_value;
  };

  HostAttributeList() = default;

  Steinberg::tresult PLUGIN_API setInt(AttrID id, Steinberg::int64 value) override;
  Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override;
  Steinberg::tresult PLUGIN_API setFloat(AttrID id, double value) override;
  Steinberg::tresult PLUGIN_API getFloat(AttrID id, double& value) override;
  Steinberg::tresult PLUGIN_API setString(AttrID id, const Steinberg::Vst::TChar* string) override;
  Steinberg::tresult PLUGIN_API getString(AttrID id, Steinberg::Vst::TChar* string,
                                          Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult PLUGIN_API setBinary(AttrID id, const void* data, Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult PLUGIN_API getBinary(AttrID id, const void*& data, Steinberg::uint32& sizeInBytes) override;

  const std::vector<Attr>& attributes() const { return attributes_; }

 private:
  friend class RefCounted<HostAttributeList, Steinberg::Vst::IAttributeList>;
  ~HostAttributeList() = default;

  Attr* find(AttrID id);
  Attr& find_or_add(AttrID id);

  std::vector<Attr> attributes_;
};

}  // namespace mosk::vst3host
