#include "cmd/trakker/commands.hpp"

namespace trakker {

// Resource projects are not part of this version yet; the words are still
// recognised so that users get a clear answer instead of "unknown command".
common::Status resourceCommand(const std::string& format, const Words&) {
  return common::failf("{} commands are not available in this version of trakker", format);
}

common::Status serialsCommand(const Words&) {
  return common::fail("serials is not available in this version of trakker");
}

common::Status fedataCommand(const Words&) {
  return common::fail("fedata commands are not available in this version of trakker");
}

}  // namespace trakker
