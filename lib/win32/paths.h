// Paths as our programs hold them: UTF-8 text (wide where a Win32 call wants it), folders
// divided by backslashes or slashes, which Win32 takes alike.
//
//   win32::FolderOf("C:\\songs\\a.wav")    "C:\\songs"; "" for "a.wav", which names no folder
//   win32::FileNameOf("C:\\songs\\a.wav")  "a.wav"; "a.wav" for "a.wav"
//   win32::IsFile(path), win32::IsFolder(path)
//   win32::MakeFolder(path)                 made, or there already; else why not
#pragma once

#include <string>
#include <string_view>

#include "result/result.h"

namespace win32 {

// The part of `path` before its last separator; empty when it has none. A caller that wants the
// current folder for a bare name says so itself.
std::string FolderOf(std::string_view path);
std::wstring FolderOf(std::wstring_view path);

// The part of `path` after its last separator: all of it when it has none.
std::string FileNameOf(std::string_view path);

// Whether something is at `path` and is a file, not a folder; or a folder.
bool IsFile(const std::string& path);
bool IsFolder(const std::string& path);

// Makes the folder `path` (its parent must be there); a folder that is there already is no
// failure, a file of that name is.
result::Result<void> MakeFolder(const std::string& path);

}  // namespace win32
