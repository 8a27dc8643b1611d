#include "au/au_bundle.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "text.h"

namespace mosk::au {

std::unique_ptr<AuBundle> AuBundle::open(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  std::unique_ptr<AuBundle> bundle(new AuBundle);
  bundle->path_ = path;
  std::ifstream in(path + "/Contents/Info.plist", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!bytes.empty()) plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &bundle->info_);
  if (bundle->info_ != nullptr && plist_get_node_type(bundle->info_) != PLIST_DICT) {
    plist_free(bundle->info_);
    bundle->info_ = nullptr;
  }
  return bundle;
}

AuBundle::~AuBundle() {
  if (module_ != nullptr) dlclose(module_);  // loaded with RTLD_NODELETE: stays mapped
  if (info_ != nullptr) plist_free(info_);
}

plist_t AuBundle::info(const char* key) const { return info_ ? plist_dict_get_item(info_, key) : nullptr; }

void* AuBundle::function(const std::string& name) {
  if (module_ == nullptr) {
    const std::string executable = plist_text(info("CFBundleExecutable"));
    if (executable.empty() || executable.find('/') != std::string::npos) return nullptr;
    module_ = dlopen((path_ + "/Contents/MacOS/" + executable).c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module_ == nullptr) return nullptr;
  }
  return dlsym(module_, name.c_str());
}

std::string plist_text(plist_t node) {
  if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return {};
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  return text ? sanitize_utf8(std::string_view(text, length)) : std::string();
}

}  // namespace mosk::au
