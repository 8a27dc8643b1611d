// Reference counting and interface answers shared by every host-side VST3 object.
//
// A new object has count 1, owned by whoever made it. addRef returns the new count; release returns the
// new count and deletes the object when it reaches 0. queryInterface answers the object's one interface
// and FUnknown, nothing else. Counts change atomically, so any thread may add or drop a reference; all
// other state of these objects is touched by one thread at a time.
#pragma once

#include <atomic>
#include <cstring>

#include <pluginterfaces/base/funknown.h>

namespace mosk::vst3host {

// True when the 16 identifier bytes are equal (the platform's non-COM byte order, compared as stored).
inline bool same_iid(const Steinberg::TUID a, const Steinberg::TUID b) {
  return std::memcmp(a, b, sizeof(Steinberg::TUID)) == 0;
}

// The FUnknown identifier bytes.
const Steinberg::TUID& funknown_iid();

// Derived is the concrete, final class and Interface the one SDK interface it implements; Derived names
// that interface's identifier in `static const Steinberg::TUID& interface_iid()`. No virtual destructor:
// release deletes through Derived.
template <class Derived, class Interface>
class RefCounted : public Interface {
 public:
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
    if (obj == nullptr) return Steinberg::kInvalidArgument;
    if (same_iid(iid, funknown_iid()) || same_iid(iid, Derived::interface_iid())) {
      addRef();
      *obj = static_cast<Interface*>(this);
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }

  Steinberg::uint32 PLUGIN_API addRef() override {
    return static_cast<Steinberg::uint32>(ref_count_.fetch_add(1, std::memory_order_relaxed) + 1);
  }

  Steinberg::uint32 PLUGIN_API release() override {
    const Steinberg::int32 left = ref_count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete static_cast<Derived*>(this);
    return static_cast<Steinberg::uint32>(left);
  }

  // The current count; for tests and diagnostics only.
  Steinberg::int32 ref_count() const { return ref_count_.load(std::memory_order_relaxed); }

 protected:
  RefCounted() = default;
  ~RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

 private:
  std::atomic<Steinberg::int32> ref_count_{1};
};

}  // namespace mosk::vst3host
