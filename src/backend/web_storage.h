// The web page's persistent folder: the browser's IndexedDB storage mounted into emscripten's
// file system (IDBFS). Loading it is asynchronous and must finish before the first scene reads
// its files; every write is copied back at once. Quotas and private-mode limits are the browser's.
#pragma once

#include <functional>
#include <string>

namespace cw {

class Storage;

// Mounts the persistent storage at `path` (created if need be), loads what an earlier visit
// left there and then calls `ready`. Without persistent storage the folder is an ordinary
// in-memory one and `ready` still comes.
void MountPersistentFolder(const std::string& path, std::function<void()> ready);

// Writes the mounted folder back to the browser's storage after each write through `storage`;
// a write back that fails is reported through storage.ReportWriteFailure, once until one
// succeeds again.
void PersistWrites(Storage& storage);

}  // namespace cw
