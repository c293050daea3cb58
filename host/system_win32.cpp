// The program on Windows. It is built without a console window (-mwindows),
// so its lines reach the player in one of three ways: through the files it
// was given (a script, a pipe), through the console it was started from,
// or, started from the desktop, in a message box at the end, with the same
// words. And it plays in the player's folder, never beside the program,
// where a standard user may not write (Program Files).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/system.h"

namespace {

constexpr int kExitCannotCreate = 73;  // as the Linux launcher's

// The file that collects the lines when nobody would see them; removed
// when the program ends.
HANDLE Collected = INVALID_HANDLE_VALUE;

bool Valid(HANDLE handle) {
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

void TakeOutput() {
  if (Valid(GetStdHandle(STD_OUTPUT_HANDLE)) || Valid(GetStdHandle(STD_ERROR_HANDLE))) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (std::freopen("CONOUT$", "w", stdout)) std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
    return;
  }
  wchar_t folder[MAX_PATH + 1], path[MAX_PATH + 1];
  if (!GetTempPathW(MAX_PATH + 1, folder) || !GetTempFileNameW(folder, L"fdn", 0, path)) return;
  Collected = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (Collected == INVALID_HANDLE_VALUE) return;
  HANDLE second;
  if (!DuplicateHandle(GetCurrentProcess(), Collected, GetCurrentProcess(), &second, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return;
  // Both streams into the one file, in the order they are written.
  const int out = _open_osfhandle(intptr_t(Collected), _O_BINARY);
  const int err = _open_osfhandle(intptr_t(second), _O_BINARY);
  if (out < 0 || err < 0) return;
  _dup2(out, 1);
  _dup2(err, 2);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
}

std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

bool Exists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(size_t(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
  narrow.resize(narrow.size() - 1);
  return narrow;
}

std::string Reason(DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring words = text ? text : L"error " + std::to_wstring(error);
  if (text) LocalFree(text);
  while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.'))
    words.pop_back();
  return Narrow(words);
}

[[noreturn]] void Fail(const std::string& line) {
  std::fprintf(stderr, "falldowns: %s\n", line.c_str());
  std::exit(EndOnSystem(kExitCannotCreate));
}

// Started in the program's own folder (a double click, the Start menu's
// entry) or in one without a picture, the game plays in
// %LOCALAPPDATA%\FALLDOWNS with a fresh copy of the picture, as the Linux
// launcher has it. Started in another folder that holds fall.pic, it plays
// there, as designed. Without a picture beside the program, it stays, and
// the game says that fall.pic is missing.
void EnterPlayerFolder() {
  wchar_t module[32768];
  const DWORD length = GetModuleFileNameW(nullptr, module, 32768);
  if (length == 0 || length >= 32768) return;
  const std::wstring home = FolderOf(module), picture = home + L"\\fall.pic";
  wchar_t current[32768];
  const DWORD current_length = GetCurrentDirectoryW(32768, current);
  if (current_length == 0 || current_length >= 32768) return;
  std::wstring here = current;
  while (here.size() > 3 && (here.back() == L'\\' || here.back() == L'/')) here.pop_back();
  const bool in_home = CompareStringOrdinal(here.c_str(), -1, home.c_str(), -1, TRUE) == CSTR_EQUAL;
  if ((!in_home && Exists(L"fall.pic")) || !Exists(picture)) return;

  wchar_t local[32768];
  const DWORD local_length = GetEnvironmentVariableW(L"LOCALAPPDATA", local, 32768);
  if (local_length == 0 || local_length >= 32768)
    Fail("LOCALAPPDATA is not set: no folder to keep the best score in");
  const std::wstring place = std::wstring(local) + L"\\FALLDOWNS";
  if (!CreateDirectoryW(place.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    Fail("cannot make the game's folder " + Narrow(place) + ": " + Reason(GetLastError()));
  // Copied beside the old one and moved over it, so that the game never
  // finds half a picture, not even with two games starting at once.
  const std::wstring fresh = place + L"\\fall.pic." + std::to_wstring(GetCurrentProcessId());
  if (!CopyFileW(picture.c_str(), fresh.c_str(), FALSE) ||
      !MoveFileExW(fresh.c_str(), (place + L"\\fall.pic").c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    DeleteFileW(fresh.c_str());
    Fail("cannot copy the picture into " + Narrow(place) + ": " + Reason(error));
  }
  if (!SetCurrentDirectoryW(place.c_str()))
    Fail("cannot enter the game's folder " + Narrow(place) + ": " + Reason(GetLastError()));
}

}  // namespace

void StartOnSystem() {
  TakeOutput();
  // The game's lines carry their own CR LF, as DOS wrote them: the bytes
  // go out as they are, the same as on Linux, never with a CR added.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  EnterPlayerFolder();
}

int EndOnSystem(int code) {
  if (Collected == INVALID_HANDLE_VALUE) return code;
  std::fflush(stdout);
  std::fflush(stderr);
  std::string text;
  LARGE_INTEGER start = {};
  if (code != 0 && SetFilePointerEx(Collected, start, nullptr, FILE_BEGIN)) {
    char buffer[4096];
    DWORD n;
    while (text.size() < 65536 && ReadFile(Collected, buffer, sizeof buffer, &n, nullptr) && n > 0)
      text.append(buffer, n);
  }
  if (!text.empty()) {
    std::wstring words;
    for (char c : text) {
      if (c == '\n') words += L'\r';
      words += wchar_t(static_cast<unsigned char>(c));
    }
    MessageBoxW(nullptr, words.c_str(), L"FALLDOWNS", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  }
  return code;
}
