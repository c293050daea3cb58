// The title screen and menu; returns when the player quits.
#pragma once

void RunMenu();
