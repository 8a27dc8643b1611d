#include "info_plist.h"

#include <dlfcn.h>
#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace velt::mcp {
namespace {

constexpr const char* kUnreadable = "its Info.plist could not be read.";
constexpr const char* kNoExecutable = "its Info.plist names no CFBundleExecutable.";

// The few libplist functions needed here, from the library loaded at run time.
struct PlistLibrary {
  struct Close {
    void operator()(void* handle) const { dlclose(handle); }
  };
  std::unique_ptr<void, Close> handle;
  decltype(&plist_from_memory) fromMemory = nullptr;
  decltype(&plist_free) free = nullptr;
  decltype(&plist_get_node_type) nodeType = nullptr;
  decltype(&plist_dict_get_item) dictItem = nullptr;
  decltype(&plist_get_string_val) stringValue = nullptr;

  static std::unique_ptr<PlistLibrary> load() {
    auto library = std::make_unique<PlistLibrary>();
    library->handle.reset(dlopen(VELT_PLIST_LIBRARY, RTLD_NOW | RTLD_LOCAL));
    if (!library->handle) return nullptr;
    const bool found = resolve(*library, "plist_from_memory", library->fromMemory) &&
                       resolve(*library, "plist_free", library->free) &&
                       resolve(*library, "plist_get_node_type", library->nodeType) &&
                       resolve(*library, "plist_dict_get_item", library->dictItem) &&
                       resolve(*library, "plist_get_string_val", library->stringValue);
    return found ? std::move(library) : nullptr;
  }

  template <typename Function>
  static bool resolve(const PlistLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library.handle.get(), name));
    return function != nullptr;
  }
};

struct MallocFree {
  void operator()(char* text) const { std::free(text); }
};

}  // namespace

std::expected<std::string, std::string> bundleExecutableName(const std::filesystem::path& bundle) {
  std::ifstream file(bundle / "Contents" / "Info.plist", std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (data.empty()) return std::unexpected(kUnreadable);
  const std::unique_ptr<PlistLibrary> plist = PlistLibrary::load();
  if (!plist) return std::unexpected("the property-list library could not be loaded.");

  plist_t root = nullptr;
  plist->fromMemory(data.data(), static_cast<uint32_t>(data.size()), &root);
  const auto freeRoot = [&](plist_t node) { plist->free(node); };
  const std::unique_ptr<void, decltype(freeRoot)> owner(root, freeRoot);
  if (!root || plist->nodeType(root) != PLIST_DICT) return std::unexpected(kUnreadable);
  const plist_t item = plist->dictItem(root, "CFBundleExecutable");
  if (!item || plist->nodeType(item) != PLIST_STRING) return std::unexpected(kNoExecutable);
  char* raw = nullptr;
  plist->stringValue(item, &raw);
  const std::unique_ptr<char, MallocFree> name(raw);
  if (!name || !*name) return std::unexpected(kNoExecutable);
  return std::string(name.get());
}

}  // namespace velt::mcp
