// The DOS services the program calls. Files live in the current directory;
// every failure is a DOS error number.
#pragma once

#include <cstdint>
#include <string>

#include "pc/cpu.h"
#include "pc/dos_error.h"

enum DosOpenMode : uint8_t { kDosOpenRead = 0, kDosOpenWrite = 1, kDosOpenReadWrite = 2 };

void DosReset(const std::string& command_tail);

// Functions 0x3D, 0x3F, 0x40 and 0x3E. A read or write that
// meets the end of the file or a full disk succeeds with fewer bytes done.
uint16_t DosOpen(const char* name, uint8_t mode, uint16_t& handle);
uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);
uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);
uint16_t DosClose(uint16_t handle);

// Our DOS's own pair for a file that must never be seen half written, as
// WholeFile (pc/whole_file.h) says: DosOpenToReplace opens it for this
// program alone, reads then give what it holds; DosReplace gives it new
// contents all at once. A full disk stores nothing (`done` 0).
uint16_t DosOpenToReplace(const char* name, uint16_t& handle);
uint16_t DosReplace(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);
// Set once a file replaced whole holds its new contents but its folder
// could not be put on the disk: a crash may yet bring back the old.
extern bool DosReplaceUnsynced;

// Function 0x48: a block of at least `bytes` bytes from free memory, or
// nullptr. Blocks are whole 64 KiB segments, so a 16-bit offset never
// leaves one.
uint8_t* DosAllocate(uint32_t bytes);
void DosFree(uint8_t* block);   // function 0x49
extern uint32_t DosFreeMemory;  // bytes still free

InterruptHandler DosGetVector(uint8_t vector);                // 0x35
void DosSetVector(uint8_t vector, InterruptHandler handler);  // 0x25
TimeOfDay DosGetTime();                                       // 0x2C

// The command tail of the program's PSP: the words after its name.
const std::string& DosCommandTail();

// Standard output.
void DosWriteString(const char* text);

// Function 0x4C: ends the program.
[[noreturn]] void DosExit(uint8_t code);
