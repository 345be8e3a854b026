#pragma once
// Files of the stand-ins, written so that a crash at any moment leaves either the old or
// the new content, and the new content is on disk when the call returns.
#include <string>

#include <sys/types.h>

namespace kinwell::services {

// Writes `content` to a temporary file beside `path`, syncs it, renames it over `path` and
// syncs the directory (so the rename itself survives a power cut). Returns false with
// `*error` set when any step fails; `path` then still holds its old content.
bool WriteFileDurably(const std::string& path, const std::string& content, std::string* error,
                      mode_t mode = 0644);

// Syncs a directory after a rename or a new file in it.
bool SyncDirectory(const std::string& dir);

}  // namespace kinwell::services
