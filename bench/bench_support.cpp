/*
 * Builds synthetic inputs, runs programs as child processes and times them for the benchmarks.
 * Inputs are written to scratch folders under the system's temporary directory, where a spawned
 * command reads them and leaves its results. Each run goes through runQuietly, which waits for the
 * child, so runs follow one another. resourceFolder has to fill a folder before extractThenPack,
 * extractedFiles and copyResourceAndFiles use it, since these find its contents by fixed names. A
 * command that fails during preparation throws, while one that fails in a measured loop skips the
 * benchmark.
 */
#include "bench/bench_support.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace bench {

// Lays out a 16-byte header, a directory and then equal-sized entries back to back. A directory
// record takes 4 bytes of offset, 4 of size, the name and one closing byte, hence the 9 beside
// each name's length. With count 2 and totalBytes 100 the directory ends at 16 + 2 * 19 = 54, the
// entries start at 54 and 104, and the archive is 154 bytes long. count must not be zero.
common::ByteVector syntheticArchive(std::size_t count, std::size_t totalBytes) {
  std::vector<std::string> names;
  std::size_t directory = 16;
  for (std::size_t i = 0; i < count; ++i) {
    names.push_back("entry" + std::to_string(i) + ".bin");
    directory += names.back().size() + 9;
  }
  // The division rounds down, so 100 bytes over 3 entries give 33 each and 99 in all.
  const std::size_t entrySize = totalBytes / count;
  common::ByteVector out(directory + entrySize * count);
  std::memcpy(out.data(), "BIGF", 4);
  common::writeBigEndian32(&out[4], static_cast<std::uint32_t>(out.size()));
  common::writeBigEndian32(&out[8], static_cast<std::uint32_t>(count));
  common::writeBigEndian32(&out[12], static_cast<std::uint32_t>(directory));
  std::size_t position = 16;
  for (std::size_t i = 0; i < count; ++i) {
    common::writeBigEndian32(&out[position], static_cast<std::uint32_t>(directory + i * entrySize));
    common::writeBigEndian32(&out[position + 4], static_cast<std::uint32_t>(entrySize));
    std::memcpy(&out[position + 8], names[i].data(), names[i].size());
    position += names[i].size() + 9;
  }
  // The pattern depends on the offset in the whole archive, which lets writeSyntheticArchive
  // produce the same bytes without holding the archive.
  for (std::size_t i = directory; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 31);
  return out;
}

void writeSyntheticArchive(const std::string& path, std::size_t count, std::size_t totalBytes) {
  // The header and directory of a small archive of as many entries, then the
  // data in pieces of the same pattern.
  const std::size_t entrySize = totalBytes / count;
  // Passing count as the total gives one data byte per entry, so dropping the last count bytes
  // leaves just the header and directory. Their length depends on the names alone and therefore
  // fits the large archive too.
  common::ByteVector head = syntheticArchive(count, count);
  const std::size_t directory = head.size() - count;
  head.resize(directory);
  // The total size, offsets and entry sizes still describe the small archive and are overwritten
  // with those of the large one.
  common::writeBigEndian32(&head[4], static_cast<std::uint32_t>(directory + entrySize * count));
  std::size_t position = 16;
  for (std::size_t i = 0; i < count; ++i) {
    common::writeBigEndian32(&head[position],
                             static_cast<std::uint32_t>(directory + i * entrySize));
    common::writeBigEndian32(&head[position + 4], static_cast<std::uint32_t>(entrySize));
    // Steps over offset and size, then over the name to its zero byte, to reach the next record.
    position += 8;
    while (head[position] != 0) ++position;
    ++position;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  std::vector<char> piece(std::size_t{1} << 20);
  // Here at is an offset in the finished file, not in the data, so at + i matches the index
  // syntheticArchive uses for its pattern. The last piece may be shorter than the buffer.
  for (std::size_t at = directory; at < directory + entrySize * count;) {
    const std::size_t length = std::min(piece.size(), directory + entrySize * count - at);
    for (std::size_t i = 0; i < length; ++i) piece[i] = static_cast<char>((at + i) * 31);
    file.write(piece.data(), static_cast<std::streamsize>(length));
    at += length;
  }
  if (!file) throw std::runtime_error("cannot write " + path);
}

// The record is 960 fixed bytes, a table of 41 four-byte offsets and 41 text slots of 8 bytes,
// 1452 bytes in all. Only the low 16 bits of serial are stored.
common::ByteVector syntheticFedata(unsigned serial) {
  common::ByteVector record(960 + 41 * 4 + 41 * 8, 0);
  record[0] = 4;
  std::memcpy(&record[274], "CAR", 3);
  common::writeLittleEndian16(&record[798], static_cast<std::uint16_t>(serial));
  record[898] = static_cast<std::uint8_t>(serial % 4);
  common::writeLittleEndian16(&record[958], 41);
  // Offsets count from the start of the record: the first text is at 960 + 164 = 1124, the next at
  // 1132. Each slot's last four bytes stay zero and so end its text.
  std::size_t text = 960 + 41 * 4;
  for (std::size_t i = 0; i < 41; ++i) {
    common::writeLittleEndian32(&record[960 + 4 * i], static_cast<std::uint32_t>(text));
    std::memcpy(&record[text], "text", 4);
    text += 8;
  }
  return record;
}

int runTrakkerQuietly(const std::vector<std::string>& args, long* maxResidentKiB) {
  std::vector<std::string> words{TRAKKER_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  return runQuietly(words, maxResidentKiB);
}

// Takes words by value because argv needs writable character pointers. They point into these
// strings, so words must not change until the child has been spawned.
int runQuietly(std::vector<std::string> words, long* maxResidentKiB) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp returns an error number instead of setting errno, so any nonzero result means
  // failure.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + words[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child, whereas getrusage for children would mix in earlier
  // ones.
  wait4(pid, &status, 0, &usage);
  if (maxResidentKiB != nullptr) *maxResidentKiB = usage.ru_maxrss;
  // A child ended by a signal has no exit status; -1 cannot be confused with a real one, which
  // lies between 0 and 255.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// The seconds a process took, or a negative number when it failed or its
// output is not what it must be.
double timedRun(const TimedProcess& process) {
  process.prepare();
  const auto start = std::chrono::steady_clock::now();
  const int status = runQuietly(process.words);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // The clock has already stopped when check runs, and check is not called for a failed process.
  return status == 0 && process.check() ? took.count() : -1;
}

// Sorts its own copy. {3, 1, 2} gives 2 and {4, 1, 3, 2} gives 2.5. The list must not be empty, or
// the even case would index before its start.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

// Keeps three lists in step, one element per completed pair, and turns them into counters after
// the loop. An error returns at once, leaving the counters unset.
void timeBesideLimit(benchmark::State& state, const TimedProcess& command,
                     const TimedProcess& limit) {
  std::vector<double> commandSeconds;
  std::vector<double> limitSeconds;
  std::vector<double> ratios;
  for (auto _ : state) {
    const double commandTime = timedRun(command);
    const double limitTime = timedRun(limit);
    if (commandTime < 0 || limitTime < 0) {
      state.SkipWithError(commandTime < 0 ? "the command failed or its output is wrong"
                                          : "the limit failed or its output is wrong");
      return;
    }
    state.SetIterationTime(commandTime);
    commandSeconds.push_back(commandTime);
    limitSeconds.push_back(limitTime);
    // Dividing within the pair lets a slow spell of the machine affect both sides: 0.3 s against
    // 0.2 s gives 1.5. The median of these ratios can differ from the ratio of the two medians.
    ratios.push_back(commandTime / limitTime);
  }
  // Without a completed pair, median and the dereferenced minimum and maximum below would have no
  // element to read.
  if (ratios.empty()) return;
  state.counters["limit_ms"] = median(limitSeconds) * 1000;
  state.counters["to_limit"] = median(ratios);
  // The spread of the command's own runs, which shows whether they fall
  // into two groups.
  state.counters["fastest_ms"] =
      *std::min_element(commandSeconds.begin(), commandSeconds.end()) * 1000;
  state.counters["slowest_ms"] =
      *std::max_element(commandSeconds.begin(), commandSeconds.end()) * 1000;
}

void writeBytes(const std::string& path, common::ByteSpan bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

// An existing folder is no error and keeps its contents, so files from an earlier run with the
// same name may still be there.
std::string scratchFolder(const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() / ("trakker-bench-" + name);
  std::filesystem::create_directories(folder);
  return folder.string();
}

// format serves as scratch folder name, file extension and trakker subcommand at once, so it must
// be valid as all three.
std::string resourceFolder(const std::string& format, common::ByteSpan resource) {
  const std::string folder = scratchFolder(format);
  const std::string input = folder + "/big." + format;
  writeBytes(input, resource);
  if (runTrakkerQuietly({format, "extract", input, "-o", folder + "/copied.d"}) != 0) {
    throw std::runtime_error(format + " extract failed");
  }
  return folder;
}

// Pack starts only after extract has succeeded, so it does not run on a project whose extraction
// has just failed.
bool extractThenPack(const std::string& folder, const std::string& format) {
  return runTrakkerQuietly(
             {format, "extract", folder + "/big." + format, "-o", folder + "/big.d"}) == 0 &&
         runTrakkerQuietly(
             {format, "pack", folder + "/big.d", "-o", folder + "/packed." + format}) == 0;
}

namespace {

void copyFile(const std::filesystem::path& from, const std::filesystem::path& to, bool flush) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  if (!flush) return;
  // copy_file leaves no descriptor behind, so the copy is opened again for flushing; fsync does
  // not need write access.
  const int fd = ::open(to.c_str(), O_RDONLY);
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// Looks only at the top level of copied.d, in no particular order. The extension is compared with
// its leading dot.
std::vector<std::string> extractedFiles(const std::string& folder, const std::string& extension) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/copied.d")) {
    if (entry.path().extension() == extension) files.push_back(entry.path().string());
  }
  return files;
}

void copyResourceAndFiles(const std::string& folder, const std::string& format,
                          const std::vector<std::string>& files, bool flush) {
  const std::filesystem::path copies = folder + "/copies";
  std::filesystem::create_directories(copies);
  for (const std::string& file : files) {
    // Only the file name is kept, so two files of the same name from different folders would
    // overwrite each other in copies.
    copyFile(file, copies / std::filesystem::path(file).filename(), flush);
  }
  copyFile(folder + "/big." + format, copies / ("big." + format), flush);
}

// The lambdas run after this function has returned, so they capture the strings and the function
// pointer by value. Registering does not call folder; the resource is made only if a benchmark
// runs.
void registerResourceRoundTrip(const std::string& roundTripName, const std::string& copyName,
                               const std::string& format, const std::string& extension,
                               const std::string& (*folder)()) {
  benchmark::RegisterBenchmark(roundTripName.c_str(),
                               [format, folder](benchmark::State& state) {
                                 for (auto _ : state) {
                                   if (!extractThenPack(folder(), format)) {
                                     state.SkipWithError("extract or pack failed");
                                   }
                                 }
                               })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(
      copyName.c_str(),
      [format, extension, folder](benchmark::State& state) {
        // Listed before the loop, so that neither making the folder nor reading the directory
        // counts as copying time.
        const std::vector<std::string> files = extractedFiles(folder(), extension);
        for (auto _ : state) {
          // The argument is 0 for plain copies and 1 for flushed ones, matching the two Arg calls
          // below.
          copyResourceAndFiles(folder(), format, files, state.range(0) != 0);
        }
      })
      ->ArgName("flushed")
      ->Arg(0)
      ->Arg(1)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

}  // namespace bench
