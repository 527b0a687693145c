// A SQLite file layer over the default one that asks a hook before every call that changes a
// file (write, truncate, sync, delete), so a test can fail a save at each of them in turn.
#include <sqlite3.h>

#include <cstring>
#include <new>
#include <string>

#include "storage/storage_local.hpp"

namespace engine {

namespace {

// One open file: our header first, the default layer's file right behind it.
struct FaultFile {
  // Must stay the first member: SQLite holds a pointer to this header, and as_fault casts it back
  // to the whole FaultFile.
  sqlite3_file header;  // header.pMethods is the table below
  const FaultVfs* vfs;
  const char* name;  // SQLite keeps the name alive until the file is closed; null for temp files
  // The default layer's file starts at the first byte after this struct. That room exists because
  // the constructor adds both sizes into szOsFile.
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

// Valid only for files set up by vfs_open, which are the only ones given the table fault_methods.
FaultFile& as_fault(sqlite3_file* file) {
  return *reinterpret_cast<FaultFile*>(file);
}

sqlite3_file* real_of(sqlite3_file* file) {
  return as_fault(file).real();
}

// The wrappers below pair this table with real_of(file), because the default layer's methods
// expect their own file structure and not ours.
const sqlite3_io_methods& real_methods(sqlite3_file* file) {
  return *real_of(file)->pMethods;
}

// Whether the hook fails this change of the file.
bool refused(sqlite3_file* file, const char* change) {
  const FaultFile& f = as_fault(file);
  // The hook sees the change and the bare file name, without folders: a write to
  // /tmp/w/world.sqlite-wal asks about "write world.sqlite-wal".
  std::string what = change;
  what += ' ';
  what += f.name != nullptr
              ? std::strrchr(f.name, '/') != nullptr ? std::strrchr(f.name, '/') + 1 : f.name
              : "a temporary file";
  return f.vfs->refuses(what);
}

int file_close(sqlite3_file* file) {
  const int rc = real_methods(file).xClose(real_of(file));
  // A null pMethods marks the file as closed to SQLite. It is cleared after the inner close, whose
  // result is still returned.
  file->pMethods = nullptr;
  return rc;
}
int file_read(sqlite3_file* file, void* out, int amount, sqlite3_int64 offset) {
  return real_methods(file).xRead(real_of(file), out, amount, offset);
}
int file_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  // A refused change returns before the default layer is called, so the file keeps its old content
  // and SQLite sees an ordinary I/O error. Truncate and sync work the same way, each with its own
  // error code.
  if (refused(file, "write")) return SQLITE_IOERR_WRITE;
  return real_methods(file).xWrite(real_of(file), data, amount, offset);
}
int file_truncate(sqlite3_file* file, sqlite3_int64 size) {
  if (refused(file, "truncate")) return SQLITE_IOERR_TRUNCATE;
  return real_methods(file).xTruncate(real_of(file), size);
}
int file_sync(sqlite3_file* file, int flags) {
  if (refused(file, "sync")) return SQLITE_IOERR_FSYNC;
  return real_methods(file).xSync(real_of(file), flags);
}
int file_size(sqlite3_file* file, sqlite3_int64* size) {
  return real_methods(file).xFileSize(real_of(file), size);
}
int file_lock(sqlite3_file* file, int level) {
  return real_methods(file).xLock(real_of(file), level);
}
int file_unlock(sqlite3_file* file, int level) {
  return real_methods(file).xUnlock(real_of(file), level);
}
int file_check_lock(sqlite3_file* file, int* out) {
  return real_methods(file).xCheckReservedLock(real_of(file), out);
}
int file_control(sqlite3_file* file, int op, void* arg) {
  return real_methods(file).xFileControl(real_of(file), op, arg);
}
int file_sector_size(sqlite3_file* file) {
  return real_methods(file).xSectorSize(real_of(file));
}
int file_device(sqlite3_file* file) {
  return real_methods(file).xDeviceCharacteristics(real_of(file));
}
// WAL keeps its index in this shared memory. SQLite writes to it directly once it is mapped, so
// those changes do not reach the hook.
int file_shm_map(sqlite3_file* file, int page, int page_size, int extend, void volatile** out) {
  return real_methods(file).xShmMap(real_of(file), page, page_size, extend, out);
}
int file_shm_lock(sqlite3_file* file, int offset, int n, int flags) {
  return real_methods(file).xShmLock(real_of(file), offset, n, flags);
}
void file_shm_barrier(sqlite3_file* file) {
  real_methods(file).xShmBarrier(real_of(file));
}
int file_shm_unmap(sqlite3_file* file, int delete_flag) {
  return real_methods(file).xShmUnmap(real_of(file), delete_flag);
}
int file_fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  return real_methods(file).xFetch(real_of(file), offset, amount, out);
}
int file_unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return real_methods(file).xUnfetch(real_of(file), offset, page);
}

// The entries are matched by position, in the order sqlite3_io_methods declares them. Version 3
// promises SQLite everything up to xFetch and xUnfetch, which is why vfs_open checks that the
// default layer's file offers as much.
const sqlite3_io_methods fault_methods = {
    3,
    file_close,
    file_read,
    file_write,
    file_truncate,
    file_sync,
    file_size,
    file_lock,
    file_unlock,
    file_check_lock,
    file_control,
    file_sector_size,
    file_device,
    file_shm_map,
    file_shm_lock,
    file_shm_barrier,
    file_shm_unmap,
    file_fetch,
    file_unfetch,
};

// pAppData is set to the FaultVfs in its constructor; this is how the plain C callbacks find the
// hook and the default layer.
const FaultVfs& owner(sqlite3_vfs* vfs) {
  return *static_cast<const FaultVfs*>(vfs->pAppData);
}

sqlite3_vfs* real_vfs(sqlite3_vfs* vfs) {
  return owner(vfs).real();
}

int vfs_open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
             int* out_flags) {
  // SQLite allocates szOsFile bytes and the struct is built in place there. The null method table
  // matters: if the open fails before the default layer sets its own, SQLite sees null and does
  // not call xClose.
  auto* f = new (file) FaultFile{{nullptr}, &owner(vfs), name};
  // The default layer gets its own sqlite3_vfs as first argument, as it may read its own pAppData
  // from it; the other forwarding calls do the same.
  const int rc = real_vfs(vfs)->xOpen(real_vfs(vfs), name, f->real(), flags, out_flags);
  // The default layer sets its methods when it wants its file closed, even after a failure.
  if (f->real()->pMethods != nullptr) {
    ENGINE_ASSERT(f->real()->pMethods->iVersion >= fault_methods.iVersion);
    f->header.pMethods = &fault_methods;
  }
  return rc;
}
int vfs_delete(sqlite3_vfs* vfs, const char* name, int sync_dir) {
  const char* base = std::strrchr(name, '/');
  // SQLite deletes by path without an open file, so the name is shortened here and not by
  // refused().
  if (owner(vfs).refuses(std::string("delete ") + (base != nullptr ? base + 1 : name))) {
    return SQLITE_IOERR_DELETE;
  }
  return real_vfs(vfs)->xDelete(real_vfs(vfs), name, sync_dir);
}
int vfs_access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return real_vfs(vfs)->xAccess(real_vfs(vfs), name, flags, out);
}
int vfs_full_pathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return real_vfs(vfs)->xFullPathname(real_vfs(vfs), name, size, out);
}
void* vfs_dl_open(sqlite3_vfs* vfs, const char* name) {
  return real_vfs(vfs)->xDlOpen(real_vfs(vfs), name);
}
void vfs_dl_error(sqlite3_vfs* vfs, int size, char* out) {
  real_vfs(vfs)->xDlError(real_vfs(vfs), size, out);
}
void (*vfs_dl_sym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
  return real_vfs(vfs)->xDlSym(real_vfs(vfs), handle, symbol);
}
void vfs_dl_close(sqlite3_vfs* vfs, void* handle) {
  real_vfs(vfs)->xDlClose(real_vfs(vfs), handle);
}
int vfs_randomness(sqlite3_vfs* vfs, int size, char* out) {
  return real_vfs(vfs)->xRandomness(real_vfs(vfs), size, out);
}
int vfs_sleep(sqlite3_vfs* vfs, int microseconds) {
  return real_vfs(vfs)->xSleep(real_vfs(vfs), microseconds);
}
int vfs_current_time(sqlite3_vfs* vfs, double* out) {
  return real_vfs(vfs)->xCurrentTime(real_vfs(vfs), out);
}
int vfs_last_error(sqlite3_vfs* vfs, int size, char* out) {
  return real_vfs(vfs)->xGetLastError(real_vfs(vfs), size, out);
}
// This member exists only from version 2 of sqlite3_vfs, hence the version check in the
// constructor.
int vfs_current_time_int64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return real_vfs(vfs)->xCurrentTimeInt64(real_vfs(vfs), out);
}

}  // namespace

// The object's address is part of the name, so several layers can be registered at the same time
// without one hiding another.
FaultVfs::FaultVfs(WriteFaultHook hook)
    : hook_(std::move(hook)),
      name_("quillanth-faults-" + std::to_string(reinterpret_cast<std::uintptr_t>(this))),
      real_(sqlite3_vfs_find(nullptr)),
      vfs_(std::make_unique<sqlite3_vfs>()) {
  ENGINE_ASSERT(real_ != nullptr && real_->iVersion >= 2);
  sqlite3_vfs& v = *vfs_;
  v.iVersion = 2;
  // SQLite allocates this much for each open file. With 8-byte pointers FaultFile takes 24 bytes,
  // so the default layer's part begins at offset 24.
  v.szOsFile = static_cast<int>(sizeof(FaultFile)) + real_->szOsFile;
  v.mxPathname = real_->mxPathname;
  // SQLite keeps this pointer and the one to the object below, so name_ must not change and the
  // object must stay at its address while registered.
  v.zName = name_.c_str();
  v.pAppData = this;
  v.xOpen = vfs_open;
  v.xDelete = vfs_delete;
  v.xAccess = vfs_access;
  v.xFullPathname = vfs_full_pathname;
  v.xDlOpen = vfs_dl_open;
  v.xDlError = vfs_dl_error;
  v.xDlSym = vfs_dl_sym;
  v.xDlClose = vfs_dl_close;
  v.xRandomness = vfs_randomness;
  v.xSleep = vfs_sleep;
  v.xCurrentTime = vfs_current_time;
  v.xGetLastError = vfs_last_error;
  v.xCurrentTimeInt64 = vfs_current_time_int64;
  // The 0 keeps the platform's layer as the default; only a database opened with this name goes
  // through the hook.
  ENGINE_ASSERT(sqlite3_vfs_register(vfs_.get(), 0) == SQLITE_OK);
}

FaultVfs::~FaultVfs() {
  // Runs before the members are destroyed, so SQLite drops the layer while its name and structure
  // still exist.
  sqlite3_vfs_unregister(vfs_.get());
}

bool FaultVfs::refuses(const std::string& what) const {
  // An empty hook refuses nothing; it is tested first because calling an empty std::function
  // throws.
  return hook_ && hook_(what);
}

}  // namespace engine
