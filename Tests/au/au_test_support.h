// What the Audio Unit adapter tests share: where the test components live, loading one, and the
// hooks the test components export for tests.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "au/au_adapter.h"

namespace au_test {

inline const std::string kComponents = std::string(VELT_TEST_AU_HOME) + "/Library/Audio/Plug-Ins/Components/";

inline std::string component(const std::string& name) { return kComponents + name + ".component"; }

// A loaded adapter, or a failed test.
inline std::unique_ptr<mosk::AuAdapter> loaded(const std::string& name, const std::string& uid = {}) {
  auto adapter = std::make_unique<mosk::AuAdapter>();
  const mosk::LoadStatus status = adapter->load(component(name), uid);
  EXPECT_TRUE(status.ok) << status.error.message;
  return adapter;
}

// A function the executable of a loaded test component exports for tests.
template <typename F>
F component_hook(const std::string& name, const char* symbol) {
  const std::string path = component(name) + "/Contents/MacOS/" + name;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(handle, nullptr) << name << " is not loaded";
  if (handle == nullptr) return nullptr;
  auto f = reinterpret_cast<F>(dlsym(handle, symbol));
  dlclose(handle);
  return f;
}

// Property listeners registered on the units of that component and not yet removed.
inline int live_listeners(const std::string& name) {
  auto f = component_hook<int (*)()>(name, "velt_test_au_live_listeners");
  return f ? f() : -1;
}

}  // namespace au_test
