/*
 * Draws a progress line on standard error, redraws it as updates come in and wipes it on
 * destruction. The length kept in shown_ ties these steps together: zero means nothing is drawn
 * yet, and otherwise it tells how many columns to clear.
 */
#include "cmd/trakker/progress.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <utility>

#include "cmd/trakker/console.hpp"

namespace trakker {

namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kInterval = std::chrono::milliseconds(100);

}  // namespace

ProgressLine::ProgressLine(std::string verb, std::uint64_t total, std::string unit)
    : verb_(std::move(verb)),
      total_(total),
      unit_(std::move(unit)),
      terminal_(isTerminal(stderr)),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

ProgressLine::~ProgressLine() {
  if (shown_ == 0) return;
  const std::string blank = fmt::format("\r{:{}}\r", "", shown_);
  std::fwrite(blank.data(), 1, blank.size(), stderr);
  std::fflush(stderr);
}

void ProgressLine::update(std::uint64_t done, std::uint64_t total) {
  total_ = total;
  update(done);
}

void ProgressLine::update(std::uint64_t done) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // The interval applies once a line is shown; the first one waits for the quiet start alone.
  if (now - start_ < kQuietStart || (shown_ != 0 && now - last_ < kInterval)) return;
  last_ = now;
  const std::string text = fmt::format("{} {}/{} {}", verb_, done, total_, unit_);
  // Spaces, not an escape sequence, wipe what a longer line left: every
  // console understands them.
  const std::size_t wipe = shown_ > text.size() ? shown_ - text.size() : 0;
  // The padding covers the rest of a longer line: after 20 characters, a text of 18 gets 2 spaces.
  const std::string line = fmt::format("\r{}{:{}}", text, "", wipe);
  shown_ = text.size();
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace trakker
