// Ways for tools and tests to run the game from other folders than its own.
#pragma once

#include <string>

// When not empty, LoadPicture reads every picture from this folder, keeping the file name of
// the path asked for: the game with other artwork.
void SetPictureFolderOverride(const std::string& folder);

// When not empty, App.Path reports this folder instead of the executable's.
void SetProgramFolderOverride(const std::string& folder);
