// The program entry and the program file's version block.
//
// WinMain (declared by the platform with the other window functions, and
// again here for the readers of this header) makes sure only one instance
// runs, builds the application object, runs its initialisation and the
// frame's run loop, and destroys the object when the loop ends. main() joins
// its arguments into one command line and calls it.
#pragma once

#include "win32/Win32.h"

int WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// The name of the mutex that lets only one instance run at a time.
inline constexpr const char* kSingleInstanceMutexName = "Zorvanthel: Vesharn";

// Registers the program file's version strings: the product name is the
// window title and the caption of the frame's message boxes. Called once,
// before WinMain.
void RegisterProgramVersion();
