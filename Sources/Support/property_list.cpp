#include "property_list.h"

#include <dlfcn.h>
#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

#include "bounded_file.h"

namespace velt {
namespace {

constexpr const char* kLibraryMissing = "the property-list library could not be loaded.";
constexpr const char* kUnreadableInfo = "its Info.plist could not be read.";
constexpr const char* kNoExecutable = "its Info.plist names no CFBundleExecutable.";

// The libplist functions used here, resolved once from the library loaded on first use. The library
// stays loaded for the life of the process.
struct PlistLibrary {
  decltype(&plist_from_memory) from_memory = nullptr;
  decltype(&plist_free) free = nullptr;
  decltype(&plist_get_node_type) node_type = nullptr;
  decltype(&plist_get_bool_val) bool_value = nullptr;
  decltype(&plist_get_uint_val) uint_value = nullptr;
  decltype(&plist_get_real_val) real_value = nullptr;
  decltype(&plist_get_string_ptr) string_value = nullptr;
  decltype(&plist_get_data_val) data_value = nullptr;
  decltype(&plist_array_get_size) array_size = nullptr;
  decltype(&plist_array_get_item) array_item = nullptr;
  decltype(&plist_dict_new_iter) dict_iter = nullptr;
  decltype(&plist_dict_next_item) dict_next = nullptr;

  // nullptr when the library or one of its functions is missing.
  static const PlistLibrary* get() {
    static const std::unique_ptr<PlistLibrary> loaded = load();
    return loaded.get();
  }

 private:
  static std::unique_ptr<PlistLibrary> load() {
    void* handle = dlopen(VELT_PLIST_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    auto library = std::make_unique<PlistLibrary>();
    const bool found = resolve(handle, "plist_from_memory", library->from_memory) &&
                       resolve(handle, "plist_free", library->free) &&
                       resolve(handle, "plist_get_node_type", library->node_type) &&
                       resolve(handle, "plist_get_bool_val", library->bool_value) &&
                       resolve(handle, "plist_get_uint_val", library->uint_value) &&
                       resolve(handle, "plist_get_real_val", library->real_value) &&
                       resolve(handle, "plist_get_string_ptr", library->string_value) &&
                       resolve(handle, "plist_get_data_val", library->data_value) &&
                       resolve(handle, "plist_array_get_size", library->array_size) &&
                       resolve(handle, "plist_array_get_item", library->array_item) &&
                       resolve(handle, "plist_dict_new_iter", library->dict_iter) &&
                       resolve(handle, "plist_dict_next_item", library->dict_next);
    if (!found) {
      dlclose(handle);
      return nullptr;
    }
    return library;
  }

  template <typename Function>
  static bool resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    return function != nullptr;
  }
};

struct MallocFree {
  void operator()(void* memory) const { std::free(memory); }
};
using MallocText = std::unique_ptr<char, MallocFree>;

// Copies a libplist node into our own tree; nesting past kMaxPlistDepth is left out.
PlistValue convert(const PlistLibrary& plist, plist_t node, int depth) {
  PlistValue result;
  if (depth >= kMaxPlistDepth) return result;
  switch (plist.node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t value = 0;
      plist.bool_value(node, &value);
      result.value = value != 0;
      break;
    }
    case PLIST_UINT: {
      std::uint64_t value = 0;
      plist.uint_value(node, &value);
      result.value = PlistValue::Integer{value};
      break;
    }
    case PLIST_REAL: {
      double value = 0;
      plist.real_value(node, &value);
      result.value = value;
      break;
    }
    case PLIST_STRING: {
      // By pointer and length: libplist's copying getter aborts on a string holding a NUL byte, which
      // is kept here like any other byte.
      std::uint64_t length = 0;
      const char* text = plist.string_value(node, &length);
      result.value = text ? std::string(text, static_cast<std::size_t>(length)) : std::string();
      break;
    }
    case PLIST_DATA: {
      char* raw = nullptr;
      std::uint64_t length = 0;
      plist.data_value(node, &raw, &length);
      const MallocText bytes(raw);
      const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.get());
      result.value = bytes ? PlistValue::Data(first, first + length) : PlistValue::Data{};
      break;
    }
    case PLIST_ARRAY: {
      PlistValue::Array items;
      const std::uint32_t size = plist.array_size(node);
      items.reserve(size);
      for (std::uint32_t i = 0; i < size; ++i) items.push_back(convert(plist, plist.array_item(node, i), depth + 1));
      result.value = std::move(items);
      break;
    }
    case PLIST_DICT: {
      PlistValue::Dict members;
      plist_dict_iter raw_iter = nullptr;
      plist.dict_iter(node, &raw_iter);
      const std::unique_ptr<void, MallocFree> iter(raw_iter);
      for (;;) {
        char* raw_key = nullptr;
        plist_t item = nullptr;
        plist.dict_next(node, raw_iter, &raw_key, &item);
        const MallocText key(raw_key);
        if (!item) break;
        if (key) members.insert_or_assign(key.get(), convert(plist, item, depth + 1));
      }
      result.value = std::move(members);
      break;
    }
    default:
      break;
  }
  return result;
}

}  // namespace

const PlistValue* PlistValue::member(std::string_view key) const {
  const Dict* members = as<Dict>();
  if (!members) return nullptr;
  const auto found = members->find(key);
  return found == members->end() ? nullptr : &found->second;
}

std::expected<PlistValue, std::string> parse_property_list(std::string_view bytes) {
  const PlistLibrary* plist = PlistLibrary::get();
  if (!plist) return std::unexpected(kLibraryMissing);
  if (bytes.empty() || bytes.size() > std::numeric_limits<std::uint32_t>::max())
    return std::unexpected(std::string("not a property list"));
  plist_t root = nullptr;
  plist->from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
  if (!root) return std::unexpected(std::string("not a property list"));
  PlistValue value = convert(*plist, root, 0);
  plist->free(root);
  return value;
}

std::expected<PlistValue, std::string> read_property_list(const std::filesystem::path& path) {
  const auto bytes = read_bounded_file(path);
  if (!bytes) return std::unexpected(bytes.error());
  return parse_property_list(*bytes);
}

std::expected<PlistValue, std::string> read_bundle_info(const std::filesystem::path& bundle) {
  auto info = read_property_list(bundle / "Contents" / "Info.plist");
  if (!info && info.error() == kLibraryMissing) return info;
  if (!info || !info->as<PlistValue::Dict>()) return std::unexpected(kUnreadableInfo);
  return info;
}

std::expected<std::string, std::string> bundle_executable_name(const std::filesystem::path& bundle) {
  const auto info = read_bundle_info(bundle);
  if (!info) return std::unexpected(info.error());
  const PlistValue* executable = info->member("CFBundleExecutable");
  const std::string* name = executable ? executable->as<std::string>() : nullptr;
  if (!name || name->empty()) return std::unexpected(kNoExecutable);
  return *name;
}

}  // namespace velt
