#include "host/shared_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "unique_fd.h"

namespace velt::engine {

namespace {

std::uint32_t read_u32_at(const std::uint8_t* base, std::size_t offset) {
  std::uint32_t v;
  std::memcpy(&v, base + offset, sizeof v);
  return v;
}

}  // namespace

std::expected<SharedBlockMapping, std::string> SharedBlockMapping::map(const std::string& name) {
  // Close-on-exec: a scan worker started meanwhile must not hold the block.
  const UniqueFd fd(::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0));
  if (fd.get() < 0) return std::unexpected("shm_open failed: " + std::string(std::strerror(errno)));

  // Touching a mapping beyond the end of a shorter object would kill the engine with SIGBUS, so a
  // short object is refused before anything is mapped.
  struct stat info{};
  if (::fstat(fd.get(), &info) == 0 && info.st_size < static_cast<off_t>(velt::block::kSize))
    return std::unexpected("shm too small: " + std::to_string(info.st_size) + " bytes, need " +
                           std::to_string(velt::block::kSize));

  void* address = ::mmap(nullptr, velt::block::kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
  if (address == MAP_FAILED) return std::unexpected("mmap failed: " + std::string(std::strerror(errno)));

  SharedBlockMapping mapping(static_cast<std::uint8_t*>(address));
  if (read_u32_at(mapping.base_, velt::block::kMagicOffset) != velt::block::kMagic ||
      read_u32_at(mapping.base_, velt::block::kVersionOffset) != velt::block::kVersion)
    return std::unexpected("shm header mismatch");  // `mapping` unmaps on the way out
  return mapping;
}

SharedBlockMapping::SharedBlockMapping(SharedBlockMapping&& other) noexcept
    : base_(std::exchange(other.base_, nullptr)) {}

SharedBlockMapping& SharedBlockMapping::operator=(SharedBlockMapping&& other) noexcept {
  if (this != &other) {
    unmap();
    base_ = std::exchange(other.base_, nullptr);
  }
  return *this;
}

SharedBlockMapping::~SharedBlockMapping() { unmap(); }

void SharedBlockMapping::unmap() {
  if (base_) ::munmap(base_, velt::block::kSize);
  base_ = nullptr;
}

}  // namespace velt::engine
