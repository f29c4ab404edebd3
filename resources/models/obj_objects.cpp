// The compact object list of an OBJ document.
#include "resources/models/fce_obj_import.hpp"

namespace resources {

// An object ends where the next one starts, and the last one where the stored data ends. The name
// and faces are views into names_ and faces_, so growing those can leave them dangling.
objObject objObjects::operator[](std::size_t index) const {
  const start& first = starts_[index];
  const bool last = index + 1 == starts_.size();
  const start next =
      last ? start{.name = names_.size(), .face = faces_.size(), .vertex = declaredEnd_}
           : starts_[index + 1];
  return {.name = std::string_view(names_).substr(first.name, next.name - first.name),
          .declared = std::views::iota(first.vertex, next.vertex),
          .faces = std::span(faces_).subspan(first.face, next.face - first.face)};
}

void objObjects::reserve(std::size_t objects, std::size_t faces) {
  starts_.reserve(objects);
  faces_.reserve(faces);
}

// The sizes at this moment mark the object's start; its declared range is empty until declaredEnd_
// moves on.
void objObjects::add(std::string_view name, std::size_t firstVertex) {
  starts_.push_back({.name = names_.size(), .face = faces_.size(), .vertex = firstVertex});
  names_.append(name);
  declaredEnd_ = firstVertex;
}

}  // namespace resources
