#pragma once
// Files of the stand-ins, written so that a crash at any moment leaves either the old or
// the new content, and the new content is on disk when the call returns.
#include <string>

#include <sys/types.h>

#include "engine/result.h"

namespace kinwell::services {

// Writes `content` to a temporary file beside `path`, syncs it, renames it over `path` and
// syncs the directory (so the rename itself survives a power cut). When any step fails,
// `path` still holds its old content.
engine::Result<> WriteFileDurably(const std::string& path, const std::string& content,
                                  mode_t mode = 0644);

// Syncs a directory after a rename or a new file in it.
bool SyncDirectory(const std::string& dir);

}  // namespace kinwell::services
