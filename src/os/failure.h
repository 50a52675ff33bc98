// What the system refused, as a value: the programs' words for it are
// chosen above this layer (console/reasons.h).
#pragma once

#include <string>

namespace xor_os {

// What could not be done to a file that is written.
enum class What {
  none,               // nothing failed, or nothing the file knows of
  no_name,            // the file was given no name
  not_opened,         // written or finished before it was opened
  writing,            // writing, syncing or closing it: `error` says why
  writing_device,     // the same, for a device or a FIFO written through
  path_too_long,      // its path, or its temporary's, too long for Windows
  creating,           // a new file in the folder `path`: `error` says why
  replacing,          // putting it in place in the folder `path`
  foreign_link,       // the link `path`, which the system would not follow
  too_many_files,     // more files written at once than are kept track of
  folder_not_synced,  // in place, but its folder not put on the disk
};

struct Failure {
  What what = What::none;
  int error = 0;     // the errno value, where the system gave one
  std::string path;  // the folder or the link it concerns, where it names one
};

}  // namespace xor_os
