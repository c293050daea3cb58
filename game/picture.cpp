#include "game/picture.h"

#include "game/main.h"
#include "machine/video.h"
#include "pc/dos.h"

void LoadPicture(uint8_t* target, const char* name) {
  uint16_t handle;
  if (DosOpen(name, kDosOpenRead, handle) != kDosOk) {
    RestoreHardware();
    // 80x25 colour text; setting the mode clears a PC's screen, while here
    // the text screen is the terminal, which keeps what it shows.
    SetColourTextMode();
    DosWriteString("Probleem!!! Kan bestand niet vinden.\r\n");
    DosExit(1);
  }
  // 500 records of 128 bytes in one request.
  uint16_t done;
  const uint16_t error = DosRead(handle, target, 500 * 128, done);
  if (error) FatalError(uint8_t(error));
  if (done < 500 * 128) FatalError(100);
  const uint16_t closed = DosClose(handle);
  if (closed) FatalError(uint8_t(closed));
}
