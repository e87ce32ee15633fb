// The picker's window: the browser with the find row above and the bar below (the current
// selection or a note, OK, Cancel), its layout and its messages.
#pragma once

#include "apps/vesdir-pick/picker.h"

bool RegisterWindowClasses(HINSTANCE instance);
// Creates the frame and its children and starts the browser; false when any cannot be made.
bool CreatePickerWindow(Picker& p, HINSTANCE instance);
// Runs the window until OK or Cancel (p.status says which); false when the browser's start
// failed.
bool RunWindow(Picker& p);

// Runs everything that is waiting (posted messages, painting) without blocking; exits with 2
// when the browser's start failed.
void Drain(Picker& p);
// Tells whoever drives the picker (end-to-end tests) where the tree's lines are.
void ReportReady(Picker& p);

// The bar shows the first selected line, or the note while there is one.
void UpdateSelection(Picker& p);
void SetNote(Picker& p, const std::string& note);
// What the browser's WM_CLOSE after a failed start means.
const char* CloseReasonText(LPARAM reason);
