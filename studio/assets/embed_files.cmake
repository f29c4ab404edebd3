# Writes OUTPUT, a C++ file that defines studio::findAsset over the FILES,
# each by its file name. CMake does it so that the build needs no other tool.
set(content_types html "text/html; charset=utf-8" css "text/css; charset=utf-8"
  js "text/javascript; charset=utf-8" png "image/png")
set(arrays "")
set(rows "")
set(index 0)
foreach(file ${FILES})
  get_filename_component(name ${file} NAME)
  get_filename_component(extension ${file} LAST_EXT)
  string(SUBSTRING "${extension}" 1 -1 extension)
  list(FIND content_types ${extension} type_at)
  math(EXPR type_at "${type_at} + 1")
  list(GET content_types ${type_at} content_type)
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND arrays "const unsigned char asset${index}[] = {${bytes}0};\n")
  file(SIZE ${file} size)
  string(APPEND rows "    {\"${name}\", \"${content_type}\", {asset${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Generated from the studio's page folder by embed_files.cmake.
#include <array>

#include \"studio/assets.hpp\"

namespace studio {
namespace {
${arrays}
const Asset assets[] = {
${rows}};
}  // namespace

const Asset* findAsset(std::string_view path) {
  for (const Asset& asset : assets)
    if (asset.path == path) return &asset;
  return nullptr;
}

}  // namespace studio
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
