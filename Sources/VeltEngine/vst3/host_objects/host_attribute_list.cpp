#include "vst3/host_objects/host_attribute_list.h"

#include <algorithm>
#include <cstring>

namespace mosk::vst3host {

using namespace Steinberg;

const TUID& HostAttributeList::interface_iid() { return Vst::IAttributeList_iid; }

HostAttributeList::Attr* HostAttributeList::find(AttrID id) {
  if (id == nullptr) return nullptr;
  for (Attr& attr : attributes_) {
    if (std::strcmp(attr.key.c_str(), id) == 0) return &attr;
  }
  return nullptr;
}

HostAttributeList::Attr& HostAttributeList::find_or_add(AttrID id) {
  if (Attr* existing = find(id)) return *existing;
  Attr& added = attributes_.emplace_back();
  added.key = id;
  return added;
}

tresult PLUGIN_API HostAttributeList::setInt(AttrID id, int64 value) {
  if (id == nullptr) return kInvalidArgument;
  Attr& attr = find_or_add(id);
  attr.type = Attr::kInteger;
  attr.integer_value = value;
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getInt(AttrID id, int64& value) {
  const Attr* attr = find(id);
  if (attr == nullptr || attr->type != Attr::kInteger) return kResultFalse;
  value = attr->integer_value;
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setFloat(AttrID id, double value) {
  if (id == nullptr) return kInvalidArgument;
  Attr& attr = find_or_add(id);
  attr.type = Attr::kFloat;
  attr.float_value = value;
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getFloat(AttrID id, double& value) {
  const Attr* attr = find(id);
  if (attr == nullptr || attr->type != Attr::kFloat) return kResultFalse;
  value = attr->float_value;
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setString(AttrID id, const Vst::TChar* string) {
  if (id == nullptr || string == nullptr) return kInvalidArgument;
  std::size_t length = 0;
  while (string[length] != 0) ++length;
  Attr& attr = find_or_add(id);
  attr.type = Attr::kString;
  attr.string_value.assign(string, string + length);
  attr.string_value.push_back(0);
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getString(AttrID id, Vst::TChar* string, uint32 sizeInBytes) {
  const Attr* attr = find(id);
  if (attr == nullptr || sizeInBytes < 2 || string == nullptr || attr->type != Attr::kString) {
    return kResultFalse;
  }
  const std::size_t units = std::min<std::size_t>(attr->string_value.size(), sizeInBytes / 2);
  std::copy_n(attr->string_value.begin(), units, string);
  string[units - 1] = 0;
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes) {
  if (id == nullptr || (data == nullptr && sizeInBytes != 0)) return kInvalidArgument;
  Attr& attr = find_or_add(id);
  attr.type = Attr::kBinary;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  attr.binary_value.assign(bytes, bytes + sizeInBytes);
  return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes) {
  const Attr* attr = find(id);
  if (attr == nullptr || attr->type != Attr::kBinary) return kResultFalse;
  data = attr->binary_value.data();
  sizeInBytes = static_cast<uint32>(attr->binary_value.size());
  return kResultOk;
}

}  // namespace mosk::vst3host
