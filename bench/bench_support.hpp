#pragma once

#include <string>
#include <vector>

#include "common/bytes.hpp"

namespace bench {

// A canonical archive of count entries whose data adds up to about totalBytes.
common::ByteVector syntheticArchive(std::size_t count, std::size_t totalBytes);
// A fedata record of the given serial, as the game stores it.
common::ByteVector syntheticFedata(unsigned serial);
// Runs the trakker binary with standard output and error sent to /dev/null;
// returns its exit status, and its peak resident memory through maxResidentKiB.
int runTrakkerQuietly(const std::vector<std::string>& args, long* maxResidentKiB = nullptr);
// The same for any program, looked up on PATH when the name has no "/".
int runQuietly(std::vector<std::string> words, long* maxResidentKiB = nullptr);
void writeBytes(const std::string& path, common::ByteSpan bytes);
std::string scratchFolder(const std::string& name);

}  // namespace bench
