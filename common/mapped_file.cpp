#include "common/mapped_file.hpp"

#include <cerrno>
#include <cstdint>
#include <memory>

#include "common/file_io.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "common/windows_text.hpp"
#else
#include <sys/mman.h>

#include "common/file_system.hpp"
#endif

namespace common {

namespace {

Result<SharedBytes> readWhole(const std::string& path) {
  auto bytes = readFile(path);
  if (!bytes) return std::unexpected(bytes.error());
  return SharedBytes::own(std::move(*bytes));
}

#ifdef _WIN32

// The view of the whole file, or nullptr when the file cannot be mapped.
const void* mapView(const std::string& path, std::size_t& size) {
  const HANDLE file = ::CreateFileW(widen(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER fileSize{};
  if (!::GetFileSizeEx(file, &fileSize) || fileSize.QuadPart <= 0 ||
      static_cast<std::uint64_t>(fileSize.QuadPart) > SIZE_MAX) {
    ::CloseHandle(file);
    return nullptr;
  }
  const HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ::CloseHandle(file);
  if (mapping == nullptr) return nullptr;
  const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  ::CloseHandle(mapping);
  size = static_cast<std::size_t>(fileSize.QuadPart);
  return view;
}

void unmap(const void* view, std::size_t) {
  ::UnmapViewOfFile(view);
}

#else

const void* mapView(const std::string& path, std::size_t& size) {
  const int fd = filesystem::openForReading(path);
  if (fd < 0) return nullptr;
  const auto length = filesystem::regularFileSize(fd);
  void* view = MAP_FAILED;
  if (length && *length > 0 && *length <= SIZE_MAX) {
    size = static_cast<std::size_t>(*length);
    view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  filesystem::closeFile(fd);
  return view == MAP_FAILED ? nullptr : view;
}

void unmap(const void* view, std::size_t size) {
  ::munmap(const_cast<void*>(view), size);
}

#endif

}  // namespace

Result<SharedBytes> mapFile(const std::string& path) {
  std::size_t size = 0;
  const void* view = mapView(path, size);
  // Reading whole also yields the error of a file that cannot even be opened.
  if (view == nullptr) return readWhole(path);
  std::shared_ptr<const void> owner(view, [size](const void* mapped) { unmap(mapped, size); });
  return SharedBytes::share(std::move(owner),
                            ByteSpan(static_cast<const std::uint8_t*>(view), size));
}

}  // namespace common
