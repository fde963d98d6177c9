// The one SDL window, frmMain with picMain filling it: opened by Form::Show, drawn by
// PresentDrawingArea. Its size is held here and handed on through SetClientSize.
#pragma once

// Reads the window's client size after SDL reported a size change and takes the new window
// surface. Returns true when the size differs from the one held before.
bool TakeClientSize();

// Closes the window, if it is open.
void CloseMainWindow();
