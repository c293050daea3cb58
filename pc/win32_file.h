// The small steps on an open file that our DOS and its whole files share,
// in Win32 calls. Failures are Win32 error codes; 0 is success.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "pc/dos_error.h"

// The DOS error for a Win32 error code: 2 to 6 are the same numbers; a
// failing disk is `fault`, the read or write fault of the call that met it.
uint16_t DosErrorFromWin32(DWORD error, uint16_t fault);

// The DOS error for a file that would not open. A name that opens no
// handle (the console, where there is none) is access denied.
uint16_t DosErrorFromOpen(DWORD error);

// A full disk (or a quota) makes a write store less than asked.
bool NoRoom(DWORD error);

// The program's names are bytes in the system's code page.
std::wstring WideName(const std::string& name);

// Every program may read, write, rename or remove the file while this one
// holds it open: Windows would otherwise refuse another program that
// merely reads high.dat, and the replace's rename.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Only ordinary files open as files: a device (CON, NUL, a pipe) of that
// name is access denied, as on DOS. False: `file` is closed. (A directory
// never opens: CreateFileW refuses it with access denied.)
bool OrdinaryFile(HANDLE file);

// Reads up to `count` bytes on from where the file stands; fewer at its end.
DWORD ReadOn(HANDLE file, void* buffer, uint16_t count, uint16_t& done);

// Writes `count` bytes at `offset`; `done` says how many a full disk let in.
DWORD WriteAt(HANDLE file, const void* buffer, uint32_t count, uint64_t offset, uint32_t& done);

// As a file was always written: in place, the new bytes over the old
// before the file is cut to their length; if they do not all fit, the old
// bytes (where they can be read) go back and `done` is 0.
DWORD RewriteInPlace(HANDLE file, bool readable, const void* buffer, uint32_t count,
                     uint32_t& done);
