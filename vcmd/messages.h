// The interpreter's messages, worded as DOS words them.
#pragma once

namespace vcmd {

// Written for a word that names neither an internal command nor a program, and for a program whose
// start fails with file or path not found.
inline constexpr const char* kBadCommand = "Bad command or file name";
inline constexpr const char* kFileNotFound = "File not found";
// Messages ending in " - " are prefixes: the caller appends the offending word, as in "Invalid
// switch - /W". They are plain pointers, so the appended part must be a std::string.
inline constexpr const char* kInvalidSwitch = "Invalid switch - ";
inline constexpr const char* kInvalidDirectory = "Invalid directory";
inline constexpr const char* kAccessDenied = "Access denied";
inline constexpr const char* kInvalidDrive = "Invalid drive specification";
inline constexpr const char* kParameterMissing = "Required parameter missing";
inline constexpr const char* kTooManyParameters = "Too many parameters - ";
inline constexpr const char* kParameterFormat = "Parameter format not correct - ";
inline constexpr const char* kInvalidParameter = "Invalid parameter - ";
inline constexpr const char* kDuplicateOrNotFound = "Duplicate file name or file not found";
inline constexpr const char* kUnableToCreateDirectory = "Unable to create directory";
// First half of a two-line message; RD writes the next constant straight after it as a line of its
// own.
inline constexpr const char* kCannotRemoveDirectory = "Invalid path, not directory,";
inline constexpr const char* kCannotRemoveDirectory2 = "or directory not empty";
// RD appends the directory's upper-cased name as it was given, not its full path.
inline constexpr const char* kRemoveCurrent = "Attempt to remove current directory - ";
inline constexpr const char* kSyntaxError = "Syntax error";
inline constexpr const char* kFileCreationError = "File creation error";
inline constexpr const char* kCopiedOntoItself = "File cannot be copied onto itself";
inline constexpr const char* kContentLost = "Content of destination lost before copy";
// RunInternal also writes this for any failed write of a command's output, whatever the cause.
inline constexpr const char* kDiskFull = "Insufficient disk space";
inline constexpr const char* kGeneralFailure = "General failure";
inline constexpr const char* kInsufficientMemory = "Insufficient memory";
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kDeleteAllWarning = "All files in directory will be deleted!";
inline constexpr const char* kAreYouSure = "Are you sure (Y/N)?";
inline constexpr const char* kEchoOn = "ECHO is on";
inline constexpr const char* kEchoOff = "ECHO is off";

}  // namespace vcmd
