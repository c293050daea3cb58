#include "pc/dos.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "pc/system_file.h"
#include "pc/whole_file.h"

static std::string CommandTail;
uint32_t DosFreeMemory;
bool DosReplaceUnsynced;

constexpr int kFirstHandle = 5;  // 0..4 are the standard devices
constexpr int kHandleCount = 20;

struct DosFile {
  bool used = false;
  SystemFile plain;
  WholeFile whole;  // open instead of `plain` for a file opened to be replaced whole
};
static DosFile Files[kHandleCount];

// The memory blocks handed out. A fixed table, so that noting a block never
// needs memory of its own: when this computer has none to give, the program
// hears "not enough memory" as DOS would say it, and nothing throws.
struct DosBlock {
  uint8_t* block = nullptr;
  uint32_t size = 0;
};
constexpr int kBlockCount = 16;
static DosBlock Blocks[kBlockCount];

// Lets go of whichever of the two is open.
static uint16_t Close(DosFile& file) {
  const uint16_t error = file.whole.IsOpen()   ? file.whole.Close()
                         : file.plain.IsOpen() ? file.plain.Close()
                                               : uint16_t(kDosOk);
  file = DosFile{};
  return error;
}

static void CloseAll() {
  for (DosFile& file : Files) Close(file);
}

// What a PC with 640 KiB has left once DOS and the program are loaded.
constexpr uint32_t kConventionalFree = 560 * 1024;

void DosReset(const std::string& command_tail) {
  CloseAll();
  for (DosBlock& block : Blocks) {
    delete[] block.block;
    block = DosBlock{};
  }
  CommandTail = command_tail;
  DosFreeMemory = kConventionalFree;
  DosReplaceUnsynced = false;
  SystemFilesStart();
}

static DosFile* FileOf(uint16_t handle) {
  if (handle < kFirstHandle || handle >= kHandleCount || !Files[handle].used) return nullptr;
  return &Files[handle];
}

static uint16_t Attach(DosFile file, uint16_t& handle) {
  for (int h = kFirstHandle; h < kHandleCount; ++h) {
    if (!Files[h].used) {
      file.used = true;
      Files[h] = std::move(file);
      handle = uint16_t(h);
      return kDosOk;
    }
  }
  Close(file);
  return kDosTooManyOpenFiles;
}

uint16_t DosOpen(const char* name, uint8_t mode, uint16_t& handle) {
  if (mode > kDosOpenReadWrite) return 12;  // invalid access code
  DosFile file;
  if (const uint16_t error = file.plain.Open(name, mode)) return error;
  return Attach(std::move(file), handle);
}

uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  DosFile* file = FileOf(handle);
  if (!file) return kDosInvalidHandle;
  if (file->whole.IsOpen()) return file->whole.Read(buffer, count, done);
  return file->plain.Read(buffer, count, done);
}

uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  DosFile* file = FileOf(handle);
  if (!file) return kDosInvalidHandle;
  if (file->whole.IsOpen()) return kDosAccessDenied;  // replaced whole, never in pieces
  return file->plain.Write(buffer, count, done);
}

uint16_t DosClose(uint16_t handle) {
  DosFile* file = FileOf(handle);
  if (!file) return kDosInvalidHandle;
  return Close(*file);
}

uint16_t DosOpenToReplace(const char* name, uint16_t& handle) {
  DosFile file;
  if (const uint16_t error = file.whole.Open(name)) return error;
  return Attach(std::move(file), handle);
}

uint16_t DosReplace(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done) {
  done = 0;
  DosFile* file = FileOf(handle);
  if (!file) return kDosInvalidHandle;
  if (!file->whole.IsOpen()) return kDosAccessDenied;
  uint32_t all = 0;
  const uint16_t error = file->whole.Replace(buffer, count, all);
  done = uint16_t(all);
  if (file->whole.Unsynced()) DosReplaceUnsynced = true;
  return error;
}

uint8_t* DosAllocate(uint32_t bytes) {
  const uint32_t size = (bytes + 15) & ~15u;  // whole paragraphs
  if (size > DosFreeMemory) return nullptr;
  DosBlock* entry = std::find_if(std::begin(Blocks), std::end(Blocks),
                                 [](const DosBlock& b) { return !b.block; });
  if (entry == std::end(Blocks)) return nullptr;
  uint8_t* block = new (std::nothrow) uint8_t[size > 65536 ? size : 65536]();
  if (!block) return nullptr;
  *entry = DosBlock{block, size};
  DosFreeMemory -= size;
  return block;
}

void DosFree(uint8_t* block) {
  if (!block) return;
  DosBlock* entry = std::find_if(std::begin(Blocks), std::end(Blocks),
                                 [block](const DosBlock& b) { return b.block == block; });
  if (entry == std::end(Blocks)) return;
  DosFreeMemory += entry->size;
  delete[] entry->block;
  *entry = DosBlock{};
}

InterruptHandler DosGetVector(uint8_t vector) {
  return InterruptVectors[vector];
}

void DosSetVector(uint8_t vector, InterruptHandler handler) {
  InterruptVectors[vector] = handler;
}

TimeOfDay DosGetTime() {
  PcLooked = true;
  return PcHost->Clock();
}

const std::string& DosCommandTail() {
  return CommandTail;
}

void DosWriteString(const char* text) {
  // Output that cannot be delivered (nobody reads the pipe) is lost, as on
  // a console that is switched off; the program goes on to its exit code.
  if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) std::clearerr(stdout);
}

void DosExit(uint8_t code) {
  if (std::fflush(stdout) != 0) std::clearerr(stdout);
  CloseAll();
  throw ProgramExit{code};
}
