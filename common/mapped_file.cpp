/*
 * Gives file contents as byte ranges that need not be read into memory first, and finds out later
 * where such a range came from. mapFile and standInFiles hand out SharedBytes whose owner holds an
 * address range and its entries in a registry keyed by first address; the owner's deleter takes
 * the entries out before the range is given up. mappedSource and standInSource turn an address
 * back into a path and an offset, and readBytesInto uses both to read from the file instead of
 * through the address. Each registry has its own mutex.
 */
#include "common/mapped_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "common/file_io.hpp"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <io.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "common/fatal_signals.hpp"
#include "common/file_system.hpp"

namespace common {

namespace {

#ifdef _WIN32

// The view of the whole open file, or nullptr when it cannot be mapped.
const void* mapView(int fd, std::size_t size) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  const HANDLE mapping = ::CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping == nullptr) return nullptr;
  // The view keeps the mapping object alive, so the handle can be closed right after, whether or
  // not the view was made.
  const void* view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
  ::CloseHandle(mapping);
  return view;
}

void unmap(const void* view, std::size_t) {
  ::UnmapViewOfFile(view);
}

// Windows copies files through the process, so its mappings are not registered.
constexpr bool kRegister = false;

#else

constexpr bool kRegister = true;

const void* mapView(int fd, std::size_t size) {
  void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // mmap reports failure as MAP_FAILED, which is not null, while mapFile tests for nullptr.
  return view == MAP_FAILED ? nullptr : view;
}

void unmap(const void* view, std::size_t size) {
  ::munmap(const_cast<void*>(view), size);
}

#endif

struct LiveMapping {
  std::size_t size = 0;
  // Device and inode as they were when the file was mapped; mappedSource compares them after
  // opening path again, since a path alone may lead to a different file by then.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::string path;
};

// The live mappings whose bytes can be copied file to file, by their first
// byte, and the one whose file is open.
struct MappingRegistry {
  std::mutex lock;
  std::map<std::uintptr_t, LiveMapping> mappings;
  // First address of the mapping that openedFd belongs to; 0 together with -1 means that no file
  // is kept open.
  std::uintptr_t opened = 0;
  int openedFd = -1;

  // The caller must hold lock. A descriptor that mappedSource gave out earlier is this same one,
  // so it is not usable afterwards.
  void forgetOpened() {
    if (openedFd >= 0) filesystem::closeFile(openedFd);
    opened = 0;
    openedFd = -1;
  }
};

MappingRegistry& registry() {
  static MappingRegistry instance;
  return instance;
}

void registerMapping(const void* view, LiveMapping mapping) {
  auto& live = registry();
  const std::scoped_lock guard(live.lock);
  live.mappings.insert_or_assign(reinterpret_cast<std::uintptr_t>(view), std::move(mapping));
}

void unregisterMapping(const void* view) {
  auto& live = registry();
  const std::scoped_lock guard(live.lock);
  const auto begin = reinterpret_cast<std::uintptr_t>(view);
  // The kept descriptor must go with its mapping: a later mapping may get the same address, and
  // mappedSource would then take the old file's descriptor for the new one's.
  if (live.opened == begin) live.forgetOpened();
  live.mappings.erase(begin);
}

}  // namespace

std::optional<MappedSource> mappedSource(ByteSpan bytes) {
  if (bytes.empty()) return std::nullopt;
  auto& live = registry();
  const std::scoped_lock guard(live.lock);
  const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
  // upper_bound gives the first mapping that begins after this address, so the one before it is
  // the only one that can contain it; when there is none before, the bytes are not from a mapping.
  auto after = live.mappings.upper_bound(first);
  if (after == live.mappings.begin()) return std::nullopt;
  const auto& [begin, mapping] = *std::prev(after);
  const std::uintptr_t offset = first - begin;
  // Subtracting instead of adding keeps the check free of overflow. In a mapping of 100 bytes, 20
  // bytes from offset 90 are refused because 20 > 10; a range that only partly lies inside gets no
  // answer.
  if (offset > mapping.size || bytes.size() > mapping.size - offset) return std::nullopt;
  if (live.opened != begin) {
    live.forgetOpened();
    const filesystem::LookedAtFile file = filesystem::openAndLook(mapping.path);
    if (file.fd < 0) return std::nullopt;
    // Another file put in its place since it was mapped holds other bytes.
    if (file.device != mapping.device || file.inode != mapping.inode) {
      filesystem::closeFile(file.fd);
      return std::nullopt;
    }
    // Recorded only once the identity matched, so a failed attempt leaves no file remembered and
    // the next question tries the path again.
    live.opened = begin;
    live.openedFd = file.fd;
  }
  // The descriptor still belongs to the registry: callers read through it but must not close it.
  return MappedSource{live.openedFd, offset, mapping.path};
}

void releaseMappedPages(ByteSpan bytes) {
#ifndef _WIN32
  if (bytes.empty()) return;
  auto& live = registry();
  const std::scoped_lock guard(live.lock);
  const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
  auto after = live.mappings.upper_bound(first);
  if (after == live.mappings.begin()) return;
  const auto& [begin, mapping] = *std::prev(after);
  const std::uintptr_t offset = first - begin;
  if (offset > mapping.size || bytes.size() > mapping.size - offset) return;
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  // The start is rounded up and the end down, so that pages shared with neighbouring bytes stay.
  // With pages of 4096, 10000 bytes from address 5000 give 8192 to 12288, one page; a range that
  // covers no whole page gives to <= from and nothing is released.
  const std::uintptr_t from = (first + page - 1) / page * page;
  const std::uintptr_t to = (first + bytes.size()) / page * page;
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
  (void)bytes;
#endif
}

namespace {

struct StandIn {
  std::uintptr_t begin;
  std::uint64_t size;
  std::string path;
};

// The live stand-ins by their first byte; those of one region share it.
struct StandInRegistry {
  std::mutex lock;
  std::map<std::uintptr_t, StandIn> files;
};

StandInRegistry& standIns() {
  static StandInRegistry instance;
  return instance;
}

#ifdef _WIN32
// Windows copies no file to file, so its writes could not stand in for a file.
void* reserveUnreadable(std::size_t) {
  return nullptr;
}
void releaseUnreadable(const void*, std::size_t) {}
#else
void* reserveUnreadable(std::size_t size) {
  void* region =
      ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return region == MAP_FAILED ? nullptr : region;
}
void releaseUnreadable(const void* region, std::size_t size) {
  ::munmap(const_cast<void*>(region), size);
}
#endif

}  // namespace

// paths and sizes must have the same length, as both are read with one index. Sizes 3, 0 and 5
// give a region of 12 bytes with the files at offsets 1, 5 and 6.
std::optional<std::vector<SharedBytes>> standInFiles(std::span<const std::string> paths,
                                                     std::span<const std::uint64_t> sizes) {
  // One byte between neighbours, so that no two files ever look like one
  // piece of memory.
  std::uint64_t total = 1;
  for (const std::uint64_t size : sizes) {
    // With both values at most half of SIZE_MAX, the sum below, including its extra byte, still
    // fits.
    if (size > SIZE_MAX / 2 || total > SIZE_MAX / 2) return std::nullopt;
    total += size + 1;
  }
  const auto length = static_cast<std::size_t>(total);
  auto* region = static_cast<std::uint8_t*>(reserveUnreadable(length));
  if (region == nullptr) return std::nullopt;
  std::vector<std::uintptr_t> begins;
  auto& live = standIns();
  {
    const std::scoped_lock guard(live.lock);
    std::size_t offset = 1;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const auto begin = reinterpret_cast<std::uintptr_t>(region + offset);
      begins.push_back(begin);
      // An empty file gets an address but no entry, since standInSource answers nothing for empty
      // bytes anyway.
      if (sizes[i] > 0) live.files.insert_or_assign(begin, StandIn{begin, sizes[i], paths[i]});
      offset += static_cast<std::size_t>(sizes[i]) + 1;
    }
  }
  std::shared_ptr<const void> owner(region, [length, begins](const void* reserved) {
    auto& registry = standIns();
    {
      const std::scoped_lock guard(registry.lock);
      // The entries go before the region is released; otherwise a new region at the same addresses
      // could register its files and lose them here.
      for (const std::uintptr_t begin : begins) registry.files.erase(begin);
    }
    releaseUnreadable(reserved, length);
  });
  std::vector<SharedBytes> files;
  files.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(begins[i]),
                         static_cast<std::size_t>(sizes[i]));
    files.push_back(SharedBytes::share(owner, bytes));
  }
  return files;
}

std::optional<StandInSource> standInSource(ByteSpan bytes) {
  if (bytes.empty()) return std::nullopt;
  auto& live = standIns();
  const std::scoped_lock guard(live.lock);
  const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
  auto after = live.files.upper_bound(first);
  if (after == live.files.begin()) return std::nullopt;
  const StandIn& file = std::prev(after)->second;
  const std::uint64_t offset = first - file.begin;
  if (offset > file.size || bytes.size() > file.size - offset) return std::nullopt;
  return StandInSource{file.path, offset, file.size};
}

namespace {

// Reads into.size() bytes of fd from offset into into; false when the file
// ends before.
Result<bool> readWhole(int fd, std::uint64_t offset, std::span<std::uint8_t> into,
                       const std::string& path) {
  std::size_t done = 0;
  while (done < into.size()) {
    const long long n =
        filesystem::readAt(fd, offset + done, into.data() + done, into.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(pathError("read", path, errno));
    if (n == 0) return false;
    // A read may give fewer bytes than asked for, so the loop goes on from done until into is
    // full.
    done += static_cast<std::size_t>(n);
  }
  return true;
}

Status changedWhileRead(const std::string& path) {
  return failf("{}: file changed while it was being read", path);
}

}  // namespace

Status readBytesInto(ByteSpan bytes, std::span<std::uint8_t> into) {
  if (const auto standIn = standInSource(bytes)) {
    const filesystem::LookedAtFile file = filesystem::openAndLook(standIn->path);
    if (file.fd < 0) return std::unexpected(pathError("open", standIn->path, errno));
    // A file that is no longer regular or has another size counts as changed without being read.
    auto whole = file.regular && file.size == standIn->fileSize
                     ? readWhole(file.fd, standIn->offset, into, standIn->path)
                     : Result<bool>(false);
    filesystem::closeFile(file.fd);
    if (!whole) return std::unexpected(whole.error());
    return *whole ? Status() : changedWhileRead(standIn->path);
  }
  if (const auto source = mappedSource(bytes)) {
    const auto whole = readWhole(source->fd, source->offset, into, source->path);
    if (!whole) return std::unexpected(whole.error());
    return *whole ? Status() : changedWhileRead(source->path);
  }
  // Bytes that belong to neither registry are ordinary memory here, or a mapping whose file can no
  // longer be reached by its path.
  std::copy(bytes.begin(), bytes.end(), into.begin());
  return {};
}

Result<SharedBytes> mapFile(const std::string& path) {
  const auto file = openRegularFileLooked(path);
  if (!file) return std::unexpected(file.error());
  const std::uint64_t length = file->size;
  // A mapping of length zero is an error for the system, so empty files take the reading branch,
  // as do files too long for the address space.
  const void* view = length > 0 && length <= SIZE_MAX
                         ? mapView(file->fd, static_cast<std::size_t>(length))
                         : nullptr;
  if (view == nullptr) {
    auto bytes = readOpenFile(file->fd, path, SIZE_MAX);
    if (!bytes) return std::unexpected(bytes.error());
    return SharedBytes::own(std::move(*bytes));
  }
  // The mapping stays valid without the descriptor.
  filesystem::closeFile(file->fd);
  const auto size = static_cast<std::size_t>(length);
  fatal::watchMapping(view, size, path);
  const bool registered = kRegister;
  if (registered) registerMapping(view, {size, file->device, file->inode, path});
  // The entry is removed while the addresses are still taken. Unmapping first would let another
  // thread map a file at the same address and register it, only to have its entry erased here.
  std::shared_ptr<const void> owner(view, [size, registered](const void* mapped) {
    if (registered) unregisterMapping(mapped);
    fatal::forgetMapping(mapped);
    unmap(mapped, size);
  });
  return SharedBytes::share(std::move(owner),
                            ByteSpan(static_cast<const std::uint8_t*>(view), size));
}

}  // namespace common
