// The one SDL window, frmMain with picMain filling it: opened by Form::Show, drawn by
// PresentDrawingArea.
#pragma once

// Reads the window's client size after SDL reported a size change, takes the new window
// surface and delivers the size (a Resize when it changed).
void TakeClientSize();

// Closes the window, if it is open.
void CloseMainWindow();
