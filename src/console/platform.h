// What differs between Windows and the other platforms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <optional>
#include <string>

#include "console/output.h"

namespace xor_console {

// Whether the stream is a terminal (a console window).
bool is_terminal(std::FILE* stream);

// Writes one block of text to an unbuffered stream in as few system calls
// as the platform allows. False when it could not all be written.
bool write_block(std::FILE* stream, const char* data, std::size_t size);

// The closing pause that keeps the console window open until a key is
// pressed. Flushes `out`, then waits as the Windows command interpreter's PAUSE does:
// for one whole key press typed after the prompt, on a terminal; for one
// character of `in`, the input the parameters were read from, otherwise.
void closing_pause(Output& out, std::istream& in);

// How many columns the terminal that `stream` writes to has; 0 when it is
// not a terminal or does not say.
int terminal_width(std::FILE* stream);

// Output files, by descriptor. Calls that fail return false (or -1) with
// errno saying why.

// Creates a new file for writing whose name is `name` with its last six
// characters (XXXXXX) made unique; never opens an existing file or follows a
// link. Its descriptor, -1 when it could not.
int create_unique_file(std::string& name);
// Opens an existing file that is not a regular one (a device, a FIFO) for
// writing as it is.
int open_existing_file(const std::string& path);
// Whether `path`, found nowhere in any folder, names a device all the same
// (NUL, CON on Windows).
bool names_a_device(const std::string& path);
bool write_all(int fd, const char* data, std::size_t size);
// Whether this user may write to the existing file `path`.
bool may_write(const std::string& path);
// Gives the file of `fd` the permissions (and, where it may, the owner) of
// the file `like`, or those of a newly created file when `like` is empty.
bool give_permissions(int fd, const std::string& like);
// Puts what was written on the disk, then closes.
bool sync_and_close(int fd);
bool close_file(int fd);
// Gives the file `from` the name `to`, replacing what had that name.
bool replace_file(const std::string& from, const std::string& to);
// Puts the folder's list of names on the disk, where the platform can.
void sync_folder(const std::string& folder);

// What tells one file from another: every name of a file gives the same.
struct FileIdentity {
  std::uint64_t device = 0;  // the disk, or volume
  std::uint64_t index = 0;   // the file on it
  bool operator==(const FileIdentity& other) const {
    return device == other.device && index == other.index;
  }
};
// The identity of the regular file or the folder `path` names, its links
// followed; nothing when it cannot be had.
std::optional<FileIdentity> identity_of(const std::string& path);
// The identity of the regular file standard output goes to; nothing when it
// goes anywhere else (a terminal, a pipe, a device).
std::optional<FileIdentity> standard_output_file();
// Whether two names in one folder name one entry there: letter case counts
// on POSIX, not on Windows.
bool same_name(const std::string& a, const std::string& b);

// Removes a file; may be called in a signal handler.
void remove_at_once(const char* name);
// From now on, a signal that ends the program first calls `cleanup`, which
// may do only what a signal handler may. Signals ignored from the start stay
// ignored.
void on_ending_signal(void (*cleanup)());
// Holds back (true) or lets through again (false) the signals that end the
// program, so that a file is never made without being known to `cleanup`.
void hold_ending_signals(bool hold);

// Moves a file opened for reading to a byte offset, past 2 GiB too.
bool seek(std::FILE* file, std::uint64_t offset);

// Flushes the stream and asks the system to put the file on the disk.
bool sync_to_disk(std::FILE* file);

// Has `handler` called on the signals that ask a program to stop (Ctrl-C,
// and where they exist termination and hang-up), except those the program
// was started with ignored.
void on_stop_signals(void (*handler)(int));

// The process that started this one; another number once that has ended
// (a process left behind is taken over by another).
std::uint64_t parent_process();

// The cores this process may run on: fewer than the machine's when it was
// bound to some (as mpirun binds its ranks).
unsigned usable_cores();

}  // namespace xor_console
