// The modes without a window of their own on the screen: --find prints what matches, and
// --snapshot (or no display) runs the window unseen, writes it as a PNG and prints its lines.
#pragma once

#include "apps/vesdir-pick/picker.h"

// --find without --snapshot: the exit status.
int FindWithoutWindow(Picker& p);
// Headless, a box is answered OK, written to standard error and counted in p.boxes.
void AnswerBoxesHeadless(Picker& p);
// The window started unseen: the find shown in it with --find, the picture, the lines; the exit
// status.
int RunHeadless(Picker& p);
