// Files as the operating system keeps them: by descriptor, by identity, on
// the disk. Calls that fail return false (or -1) with errno saying why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace xor_os {

// Creates a new file for writing whose name is `name` with its last six
// characters (XXXXXX) made unique; never opens an existing file or follows a
// link. Its descriptor, -1 when it could not. The file may be removed by
// remove_at_once(), and renamed, while it is still open; as long as it is,
// remove_if_unused() leaves it alone.
int create_unique_file(std::string& name);
// Removes the regular file `name` unless a program still has it open from
// create_unique_file(): one left behind by a program that was killed. True
// when it was removed.
bool remove_if_unused(const std::string& name);
// Whether the system takes `path` whole: Windows' calls take a full path of
// at most 259 characters; elsewhere the system says so itself, creating
// nothing.
bool path_fits(const std::string& path);
// Opens an existing file that is not a regular one (a device, a FIFO) for
// writing as it is.
int open_existing_file(const std::string& path);
// Whether `path`, found nowhere in any folder, names a device all the same
// (NUL, CON on Windows).
bool names_a_device(const std::string& path);
bool write_all(int fd, const char* data, std::size_t size);
// Whether this user may write to the existing file or folder `path`.
bool may_write(const std::string& path);
// Whether this user may put another file under the existing name `path`:
// in a sticky folder (/tmp) only the file's owner, the folder's or root
// may, as the system's rename decides.
bool may_replace(const std::string& path);
// Whether the system would let this user follow the symbolic link `link`
// (its rule for links in sticky world-writable folders, such as /tmp): only
// a link of this user's or of the folder's owner is followed there, so that
// no other user's link leads a write elsewhere.
bool may_follow(const std::string& link);
// Gives the file of `fd` the permissions (and, where it may, the owner) of
// the file `like`, or those of a newly created file when `like` is empty.
bool give_permissions(int fd, const std::string& like);
// Puts what was written on the disk.
bool sync_file(int fd);
bool close_file(int fd);
// Gives the file `from` the name `to`, replacing what had that name.
bool replace_file(const std::string& from, const std::string& to);
// Puts the folder's list of names on the disk. True also where the
// platform or the file system cannot be asked to; false, with errno, when
// the disk failed.
bool sync_folder(const std::string& folder);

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
// goes anywhere else (a terminal, a pipe, a device). Its device is 0 where
// the system does not tell it (Wine, for a file a POSIX shell opened).
std::optional<FileIdentity> standard_output_file();
// The same for standard error.
std::optional<FileIdentity> standard_error_file();
// Whether `path` names whatever standard output goes to, a pipe or a
// terminal too (/dev/stdout, /dev/fd/1): what is written there lands among
// what the program prints. Never on Windows, which has no such names.
bool reaches_standard_output(const std::string& path);
// Whether two names in one folder name one entry there: letter case counts
// on POSIX, not on Windows.
bool same_name(const std::string& a, const std::string& b);

// Removes a file; may be called in a signal handler.
void remove_at_once(const char* name);

}  // namespace xor_os
