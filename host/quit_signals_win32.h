// Being told to quit on Windows: Ctrl+C and Ctrl+Break in the console the
// game was started from, the console closed, and the session ending.
#pragma once

// The session ends (the window host hears it); the game quits as on Ctrl+C.
void QuitForSession();
