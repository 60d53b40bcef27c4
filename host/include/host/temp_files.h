// Temporary files: an output is written under a temporary name beside it and renamed into
// place when it is whole. The temporary name is short whatever the output's name (".gz", the
// writing process's id, a dot and six random letters), so that an output name the file
// system takes also takes its temporary file, and it names the process that writes it, so
// that a program that had to kill a run of its own can remove what that run left.
#pragma once

#include <sys/types.h>

#include <string>

namespace host {

// "FOLDER/.gzPID.XXXXXX" with six random letters: a name for the temporary file of the output
// at destination, in the output's folder so that it can be renamed into place. The file is
// not made: it is for a file that is made exclusively (O_EXCL) when writing starts.
std::string TempFileName(const std::string& destination);
// The start of the names of process pid's temporary files: ".gzPID.".
std::string TempFilePrefix(pid_t pid);
// Makes a new private temporary file for the output at destination, registered (below)
// before it exists, so that no signal finds it unregistered. Returns its descriptor and sets
// *path; -1 with errno set when it cannot be made.
int CreateTempFile(const std::string& destination, std::string* path);

// The temporary files to remove when a signal ends the program: a file is registered while
// it may exist. False when the path is too long or too many are registered (the file then
// stays behind if a signal comes).
bool RegisterTempFile(const std::string& path);
void UnregisterTempFile(const std::string& path);
// Removes every registered file. Async-signal-safe: for signal handlers.
void RemoveTempFilesNow() noexcept;

}  // namespace host
