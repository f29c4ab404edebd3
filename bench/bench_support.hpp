#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/bytes.hpp"

namespace benchmark {
class State;
}

namespace bench {

// A canonical archive of count entries whose data adds up to about totalBytes.
common::ByteVector syntheticArchive(std::size_t count, std::size_t totalBytes);
// The same archive written to path piece by piece, so that the process never
// holds it: a child's peak memory counts the parent's peak.
void writeSyntheticArchive(const std::string& path, std::size_t count, std::size_t totalBytes);
// A fedata record of the given serial, as the game stores it.
common::ByteVector syntheticFedata(unsigned serial);
// Runs the trakker binary with standard output and error sent to /dev/null;
// returns its exit status, and its peak resident memory through maxResidentKiB.
int runTrakkerQuietly(const std::vector<std::string>& args, long* maxResidentKiB = nullptr);
// The same for any program, looked up on PATH when the name has no "/".
int runQuietly(std::vector<std::string> words, long* maxResidentKiB = nullptr);
// A whole process of a timed pair: its words, what is done before it (clearing
// its target) and the check of what it made, both untimed.
struct TimedProcess {
  std::vector<std::string> words;
  std::function<void()> prepare = [] {};
  std::function<bool()> check = [] { return true; };
};
// Runs the command and its limit in turn, once each per iteration, so that
// both meet the same load; the iteration's time is the command's (register
// with UseManualTime). Counters: limit_ms, the limit's median time, to_limit,
// the median of the pairs' ratios, and fastest_ms and slowest_ms of the
// command's runs. A failed run or check skips the
// benchmark with an error, so that no time of a wrong output counts.
void timeBesideLimit(benchmark::State& state, const TimedProcess& command,
                     const TimedProcess& limit);
void writeBytes(const std::string& path, common::ByteSpan bytes);
std::string scratchFolder(const std::string& name);

// A scratch folder named after the format holding the resource as big.FORMAT
// and its project, extracted once, in copied.d.
std::string resourceFolder(const std::string& format, common::ByteSpan resource);
// `FORMAT extract` of big.FORMAT into big.d, then `FORMAT pack` of it into
// packed.FORMAT; false when either fails.
bool extractThenPack(const std::string& folder, const std::string& format);
// The files of copied.d with the extension (".tga").
std::vector<std::string> extractedFiles(const std::string& folder, const std::string& extension);
// What extract and pack move at the least: the extracted files and the
// resource itself, as plain copies into copies/, each flushed to the disk when
// flush is set, as the commands' atomic writes do.
void copyResourceAndFiles(const std::string& folder, const std::string& format,
                          const std::vector<std::string>& files, bool flush);
// Registers the round trip of a resource through trakker as roundTripName and,
// as copyName, the plain copies of the same files (unflushed and flushed) that
// it is measured against. folder() makes the resource's folder on first use.
void registerResourceRoundTrip(const std::string& roundTripName, const std::string& copyName,
                               const std::string& format, const std::string& extension,
                               const std::string& (*folder)());

}  // namespace bench
