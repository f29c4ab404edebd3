#include "cmd/trakker/commands.hpp"

namespace trakker {

// Resource projects are not part of this version yet; the words are still
// recognised so that users get a clear answer instead of "unknown command".
common::Status resourceCommand(const std::string& format, const Words&) {
  return common::failf("{} commands are not available in this version of trakker", format);
}

}  // namespace trakker
