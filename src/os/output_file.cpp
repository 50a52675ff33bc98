#include "os/output_file.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "os/files.h"
#include "os/signals.h"

namespace xor_os {

namespace fs = std::filesystem;

namespace {

// The temporary files a signal must not leave behind. A signal handler may
// not allocate nor take a lock, so the names are kept in fixed slots, each
// marked ready only while its name is whole.
constexpr std::size_t kSlots = 16;
constexpr std::size_t kLongestName = 4096;

struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<bool> ready{false};
  std::array<char, kLongestName> name{};
};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads these");

std::array<Slot, kSlots> slots;

void remove_temporaries() {
  for (Slot& slot : slots) {
    if (slot.ready.load()) {
      remove_at_once(slot.name.data());
    }
  }
}

// The slot now holding `name`, or an errno value, negated: ENAMETOOLONG
// for a name too long for a slot, EMFILE when every slot is taken.
int remember(const std::string& name) {
  static const bool added = add_ending_action(remove_temporaries);
  if (!added) {
    return -EMFILE;
  }
  if (name.size() >= kLongestName) {
    return -ENAMETOOLONG;
  }
  for (std::size_t k = 0; k < slots.size(); ++k) {
    bool free = false;
    if (slots[k].taken.compare_exchange_strong(free, true)) {
      std::memcpy(slots[k].name.data(), name.c_str(), name.size() + 1);
      slots[k].ready.store(true);
      return static_cast<int>(k);
    }
  }
  return -EMFILE;
}

void forget(int slot) {
  if (slot >= 0) {
    slots[static_cast<std::size_t>(slot)].ready.store(false);
    slots[static_cast<std::size_t>(slot)].taken.store(false);
  }
}

// Said of a link the system would not follow either (may_follow()).
const std::error_code kForeignLink = std::make_error_code(std::errc::operation_not_permitted);

// The path its symbolic links lead to; the last one may lead nowhere yet.
// kForeignLink, with the link, for one another user left in a folder open
// to all.
fs::path followed(const fs::path& path, std::error_code& error) {
  constexpr int kMostLinks = 40;  // as many as Linux follows
  fs::path at = path;
  for (int link = 0; link <= kMostLinks; ++link) {
    const fs::file_status status = fs::symlink_status(at, error);
    if (status.type() == fs::file_type::not_found) {
      error.clear();
      return at;
    }
    if (error || !fs::is_symlink(status)) {
      return at;
    }
    if (!may_follow(at.string())) {
      error = kForeignLink;
      return at;
    }
    const fs::path to = fs::read_symlink(at, error);
    if (error) {
      return at;
    }
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return at;
}

}  // namespace

namespace {

// A temporary's name: the start of the file's own, so that a user can tell
// whose it is, yet short enough for any name's temporary to be a valid name.
std::string temporary_name(const fs::path& target) {
  constexpr std::size_t kKept = 64;
  return (target.parent_path() / (target.filename().string().substr(0, kKept) + ".tmp-XXXXXX"))
      .string();
}

std::string folder_of(const fs::path& target) {
  const fs::path folder = target.parent_path();
  return folder.empty() ? "." : folder.string();
}

// When this run began: a temporary changed since may be another run's,
// one that has not yet taken the lock that says it is in use.
const fs::file_time_type kRunStart = fs::file_time_type::clock::now();

// Whether `name` is what temporary_name() makes of `target`'s name.
bool is_temporary_of(const std::string& name, const std::string& pattern) {
  constexpr std::size_t kUnique = 6;
  if (name.size() != pattern.size() ||
      name.compare(0, name.size() - kUnique, pattern, 0, pattern.size() - kUnique) != 0) {
    return false;
  }
  return std::all_of(name.end() - kUnique, name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Removes the temporaries of `target` that a killed run left beside it:
// only names of that very pattern, older than this run, no longer in use.
void remove_stale_temporaries(const fs::path& target) {
  const std::string pattern = fs::path(temporary_name(target)).filename().string();
  std::error_code problem;
  fs::directory_iterator entry(folder_of(target), problem);
  for (; !problem && entry != fs::directory_iterator(); entry.increment(problem)) {
    const std::string name = entry->path().filename().string();
    std::error_code unknown;
    if (is_temporary_of(name, pattern) && entry->last_write_time(unknown) < kRunStart && !unknown) {
      (void)remove_if_unused(entry->path().string());
    }
  }
}

// Where a name would be written: the regular file or folder it names, or,
// for a name not there yet, its folder and its own name in it (`name`
// empty otherwise). Nothing for anything else: a device, a FIFO, a name
// whose folder is missing.
struct Destination {
  FileIdentity file;
  std::string name;
};

std::optional<Destination> destination_of(const std::string& path) {
  std::error_code problem;
  const fs::file_status status = fs::status(path, problem);
  if (status.type() == fs::file_type::regular || status.type() == fs::file_type::directory) {
    const std::optional<FileIdentity> file = identity_of(path);
    return file ? std::optional<Destination>(Destination{*file, ""}) : std::nullopt;
  }
  if (status.type() != fs::file_type::not_found) {
    return std::nullopt;
  }
  const fs::path target = followed(path, problem);
  const std::string name = target.filename().string();
  if (problem || name.empty()) {
    return std::nullopt;
  }
  const std::optional<FileIdentity> folder = identity_of(folder_of(target));
  return folder ? std::optional<Destination>(Destination{*folder, name}) : std::nullopt;
}

bool same_destination(const Destination& a, const Destination& b) {
  return a.file == b.file && a.name.empty() == b.name.empty() && same_name(a.name, b.name);
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  const std::optional<Destination> first = destination_of(a);
  const std::optional<Destination> second = destination_of(b);
  if (!first || !second) {
    // Devices and FIFOs have no identity to compare; their names do.
    return a == b;
  }
  return same_destination(*first, *second);
}

namespace {

// Whether `path` is the regular file `stream` (standard output or error)
// goes to.
bool is_file_of(std::optional<FileIdentity> stream, const std::string& path) {
  const std::optional<Destination> place = stream ? destination_of(path) : std::nullopt;
  if (!place) {
    return false;
  }
  if (stream->device == 0) {
    stream->device = place->file.device;  // the file's number on its disk must do
  }
  return same_destination(*place, Destination{*stream, ""});
}

}  // namespace

bool is_standard_output(const std::string& path) {
  return is_file_of(standard_output_file(), path);
}

bool is_standard_error(const std::string& path) { return is_file_of(standard_error_file(), path); }

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open() {
  discard();
  failed_ = false;
  through_ = false;
  failure_ = Failure{};
  if (path_.empty()) {
    return fail_for(What::no_name);
  }
  if (!path_fits(path_)) {
    return fail_for(What::path_too_long, ENAMETOOLONG);
  }
  std::error_code problem;
  const fs::file_status status = fs::status(path_, problem);
  // Windows' devices (NUL, CON) are in no folder: not found, or not even
  // looked at.
  const bool device =
      (status.type() == fs::file_type::not_found || status.type() == fs::file_type::none) &&
      names_a_device(path_);
  // Every output's links checked as the system checks them: a device
  // reached through another user's link is no more to be written than a
  // file.
  std::error_code unfollowed;
  const fs::path target = followed(path_, unfollowed);
  if (unfollowed == kForeignLink) {
    return fail_for(What::foreign_link, 0, target.string());
  }
  switch (device ? fs::file_type::character : status.type()) {
    case fs::file_type::not_found:
    case fs::file_type::regular:
      break;
    case fs::file_type::directory:
      return fail(EISDIR);
    case fs::file_type::none:
      return fail(problem.value());
    default:
      // A device, a FIFO, /dev/stdout: the reader is waiting for the text
      // itself. Opened by the name given, since some links (/proc/self/fd/1)
      // cannot be followed by hand.
      through_ = true;
      fd_ = open_existing_file(path_);
      return fd_ >= 0 || fail(errno);
  }
  // A new file, or one to replace: found by hand, so that the link stays.
  if (unfollowed) {
    return fail(unfollowed.value());
  }
  target_ = target.string();
  const bool replacing = status.type() == fs::file_type::regular;
  if (replacing && !may_write(target_)) {
    return fail(EACCES);
  }
  if (replacing && !may_replace(target_)) {
    return fail_for(What::replacing, EPERM, folder_of(target));
  }
  const std::string base = target.filename().string();
  if (base.empty() || base == "." || base == "..") {
    return fail(EISDIR);
  }
  return create_temporary(replacing);
}

bool OutputFile::create_temporary(bool replacing) {
  const fs::path target(target_);
  std::string temporary = temporary_name(target);
  if (!path_fits(target_) || !path_fits(temporary)) {
    return fail_for(What::path_too_long, ENAMETOOLONG);
  }
  remove_stale_temporaries(target);
  int fd = -1;
  int created = 0;
  int slot = -1;
  {
    const SignalsHeld held;
    fd = create_unique_file(temporary);
    created = errno;
    slot = fd >= 0 ? remember(temporary) : -EBADF;
    if (fd >= 0 && slot < 0) {
      (void)close_file(fd);
      remove_at_once(temporary.c_str());
    }
  }
  if (fd < 0) {
    return fail_for(What::creating, created, folder_of(target));
  }
  if (slot == -EMFILE) {
    return fail_for(What::too_many_files);
  }
  if (slot < 0) {
    return fail(-slot);
  }
  fd_ = fd;
  slot_ = slot;
  temporary_ = temporary;
  if (!give_permissions(fd_, replacing ? target_ : std::string())) {
    const int given = errno;
    discard();
    return fail(given);
  }
  return true;
}

bool OutputFile::write(std::string_view data) {
  if (failed_) {
    return false;
  }
  if (fd_ < 0) {
    return fail_for(What::not_opened);
  }
  return write_all(fd_, data.data(), data.size()) || fail(errno);
}

bool OutputFile::finish() {
  if (failed_ || fd_ < 0) {
    discard();
    return failed_ ? false : fail_for(What::not_opened);
  }
  const int fd = fd_;
  fd_ = -1;
  if (temporary_.empty()) {
    return close_file(fd) || fail(errno);
  }
  // Renamed while still open, so that no later run takes it for one left
  // behind meanwhile.
  if (!sync_file(fd)) {
    const int failed = errno;
    (void)close_file(fd);
    discard();
    return fail(failed);
  }
  if (!replace_file(temporary_, target_)) {
    const int failed = errno;
    (void)close_file(fd);
    discard();
    return fail_for(What::replacing, failed, folder_of(target_));
  }
  forget(slot_);
  slot_ = -1;
  temporary_.clear();
  if (!close_file(fd)) {
    return fail(errno);
  }
  if (!sync_folder(folder_of(target_))) {
    return fail_for(What::folder_not_synced, errno);
  }
  return true;
}

bool OutputFile::fail(int error) {
  return fail_for(through_ ? What::writing_device : What::writing, error);
}

bool OutputFile::fail_for(What what, int error, std::string path) {
  failed_ = true;
  failure_ = Failure{what, error, std::move(path)};
  return false;
}

void OutputFile::discard() {
  if (fd_ >= 0) {
    (void)close_file(fd_);
    fd_ = -1;
  }
  if (!temporary_.empty()) {
    remove_at_once(temporary_.c_str());
    temporary_.clear();
  }
  forget(slot_);
  slot_ = -1;
}

}  // namespace xor_os
