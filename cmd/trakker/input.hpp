#pragma once

#include <string>
#include <vector>

#include "common/bytes.hpp"
#include "common/error.hpp"
#include "viv/viv.hpp"

namespace trakker {

// The bytes of an input file, mapped read-only so that memory holds only the
// parts the command touches; read whole instead when the command is going to
// replace that very file (written, empty when it writes none), since Windows
// cannot replace a mapped file.
common::Result<common::SharedBytes> readInput(const std::string& input, const std::string& written);

// The JSON document an import reads: the file named after the input, or
// standard input when there is none or it is "-".
common::Result<common::ByteVector> readImportJSON(const std::vector<std::string>& positional);

// The archive in the bytes read from path; a parse error names the path.
common::Result<viv::File> readArchive(const std::string& path, common::SharedBytes bytes);
// The archive of an input file, read as readInput reads it.
common::Result<viv::File> openArchive(const std::string& input, const std::string& written);

}  // namespace trakker
