#pragma once

#include <cstddef>
#include <string>

// What the process does when a signal ends it in the middle of its work.
//
// A mapped input that another program shortens while it is read raises SIGBUS
// on the next access beyond the new end; instead of dying silently the program
// reports "error: PATH: file changed while it was being read" and exits with
// status 1. On that and on SIGINT, SIGTERM and SIGHUP the temporary files being
// written are removed first. Everything here is kept in fixed slots, so that the
// handlers use nothing but async-signal-safe calls.
namespace common::fatal {

// Registers a mapping of path at [begin, begin + size) until forgetMapping.
void watchMapping(const void* begin, std::size_t size, const std::string& path);
void forgetMapping(const void* begin);

// Registers a temporary file to remove if a signal ends the process, until
// keepOnSignal (after it was renamed, or removed by the program itself).
void removeOnSignal(const std::string& path);
void keepOnSignal(const std::string& path);

}  // namespace common::fatal
