// A model checked as it is written, in pieces of a size the input gives: a
// model that passes the check of a read model passes through it byte for
// byte, so that the check never refuses what the game's models may hold, and
// a refusal is one line.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_target.hpp"
#include "resources/models/fce.hpp"
#include "resources/models/fce3.hpp"
#include "resources/models/fce_stream_check.hpp"
#include "resources/project/project.hpp"

void fuzzOne(const std::uint8_t* data, std::size_t size) {
  const common::ByteSpan model = fuzz::bytes(data, size);
  if (size < resources::kFCEHeaderSize || resources::isFCE3(model)) return;
  std::size_t passed = 0;
  bool same = true;
  const common::PieceWriter follow = [&](common::ByteSpan piece) {
    same = same && std::ranges::equal(piece, model.subspan(passed, piece.size()));
    passed += piece.size();
    return common::Status{};
  };
  const common::PieceWriter write =
      resources::checkedFCEWriter(model.first(resources::kFCEHeaderSize), "written fce", follow);
  const std::size_t pieceSize = size % 61 + 1;
  common::Status checked;
  for (std::size_t at = 0; at < size && checked; at += pieceSize) {
    checked = write(model.subspan(at, std::min(pieceSize, size - at)));
  }
  fuzz::require(same, "what passes is the model's bytes");
  if (!checked) {
    fuzz::require(checked.error().message.find('\n') == std::string::npos, "a refusal is one line");
    fuzz::require(!resources::Validate("fce", model, 0).has_value(),
                  "what the check of a read model passes, passes");
    return;
  }
  fuzz::require(passed == size, "every byte passes");
}
