/*
 * Connects the game's file layer to the page's storage calls: one function mounts the folder and
 * reports when it is loaded, the other has later writes copied back.
 */
#include "backend/web_storage.h"

#include <memory>
#include <string>

#include "backend/web_glue.h"
#include "platform/storage.h"

namespace cw {

namespace {

void WriteBackFailed(void* storage, const char* why) {
  static_cast<Storage*>(storage)->ReportWriteFailure(std::string("the browser did not keep it: ") +
                                                     why);
}

void Ready(void* arg) {
  // Takes over the heap copy made by MountPersistentFolder and frees it after the call, so each
  // mount may call Ready only once.
  std::unique_ptr<std::function<void()>> ready(static_cast<std::function<void()>*>(arg));
  if (*ready) (*ready)();
}

}  // namespace

void MountPersistentFolder(const std::string& path, std::function<void()> ready) {
  cw_storage_mount(path.c_str(), Ready, new std::function<void()>(std::move(ready)));
}

void PersistWrites(Storage& storage) {
  Storage* target = &storage;
  storage.onWritten = [target] { cw_storage_persist(WriteBackFailed, target); };
}

}  // namespace cw
