#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "resources/project/media.hpp"
#include "resources/project/project.hpp"
#include "resources/sound/bnk.hpp"

// The resource formats: what each one needs of the project machinery, in one
// table that Supported, Extract, Pack and Validate read. Each format's own
// parser and codecs stay in its own files.
namespace resources {

struct Format;

// The project files of a resource whose project is not made of sections.
using extractFunction = common::Result<extractedFiles> (*)(const common::SharedBytes& data);
// A project of that kind back into the resource; manifest was read from the
// project's ".zelkresource.json".
using packFunction = common::Result<packedResource> (*)(const manifestRead& manifest,
                                                        const fileViews& projectFiles);

struct Format {
  std::string_view Name;
  // The extensions (lower case, without the dot) that files of the format
  // carry; none means the name alone.
  std::span<const std::string_view> Extensions{};
  // The parser that finds the sections and fixups; none for an image that
  // Validate checks but that has no project.
  common::Status (project::*parse)(common::ByteSpan data) = nullptr;
  // A plain resource begins with this; one that does not is stored
  // RefPack-compressed. Empty for a format that is never compressed.
  std::string_view plainMagic{};
  // Whether Validate holds the format's images to the texture size limit.
  bool limitsTextureSize = false;
  // Files whose name begins with this start on a 4-byte boundary where they
  // did before; empty when none must.
  std::string_view alignedFiles{};
  // Writes the container's own size fields, which no fixup names, once a
  // section changed size; none for a container without them.
  common::Status (*rewriteSizes)(common::ByteVector& out) = nullptr;
  // Moves rebuilt sections where the container needs them once all are in
  // place (a bank's pool behind a header that ran into it); none for formats
  // whose sections stay where they were appended.
  common::Result<poolMove> (*settleSections)(common::ByteVector& out,
                                             std::span<const section> sections,
                                             bool resized) = nullptr;
  // Writes what the project's files say beyond their sections' bytes (the
  // loops of a bank's WAV files) into the packed resource once its numbers are
  // written; newSizes holds each section's new size by its extracted offset.
  // None for formats whose files say nothing more.
  common::Status (*finishPack)(common::ByteVector& out, const project& manifest,
                               const fileViews& projectFiles,
                               const std::map<std::int64_t, std::int64_t>& newSizes) = nullptr;
  // The format's own project in place of sections: extraction, and the pack
  // of a version-2 project.
  extractFunction extract = nullptr;
  packFunction packVersion2 = nullptr;
  // The check of an image that has no project.
  common::Status (*validate)(common::ByteSpan data, std::int64_t maxTextureSize) = nullptr;
  // Brings the project's files that differ from their sections in form only
  // (a recording of another rate for a bank's sample) into the sections' own,
  // the converted files held in made; one warning per file converted. None
  // for formats that take their files as they are.
  common::Result<std::vector<std::string>> (*adaptFiles)(const project& manifest,
                                                         fileViews& projectFiles,
                                                         files& made) = nullptr;
  // The media face: the images or the sound samples of a file of the format;
  // none for formats that hold neither.
  const imageFace* images = nullptr;
  const soundFace* sounds = nullptr;
};

// The resource formats, in the order the help lists them.
std::span<const Format> Formats();
// The format named exactly so or whose files carry exactly that extension, car
// images without a project among them; none for any other name.
const Format* findFormat(std::string_view name);
// The resource format of a name or extension as a user gives it: one leading
// dot dropped, any letter case; none when it names no resource format.
const Format* resourceFormatNamed(std::string_view name);
// The format of a file by its extension (any letter case): the name of the
// format whose files carry it, else the extension itself in lower case.
std::string formatOfFile(std::string_view fileName);

// A resource's project as the extract command makes it: its files, and the
// manifest among them as read.
struct extractedProject {
  files projectFiles;
  project manifest;
};
common::Result<extractedProject> extractProject(std::string_view format, common::ByteSpan data);
// The resource packed again from a project with one file replaced, as the pack
// command would pack it after that file was edited.
common::Result<packedResource> packWithFile(std::string_view format, extractedProject extracted,
                                            const std::string& file, common::ByteVector content);

}  // namespace resources
