// What differs between Windows and the other platforms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <istream>

#include "console/output.h"

namespace xor_console {

// Whether the stream is a terminal (a console window).
bool is_terminal(std::FILE* stream);

// Writes one block of text to an unbuffered stream in as few system calls
// as the platform allows. False when it could not all be written.
bool write_block(std::FILE* stream, const char* data, std::size_t size);

// The closing pause that keeps the console window open until a key is
// pressed. Flushes `out`, then waits as the Windows command interpreter's PAUSE does.
// `in` is the input the parameters were read from.
void closing_pause(Output& out, std::istream& in);

// Moves a file opened for reading to a byte offset, past 2 GiB too.
bool seek(std::FILE* file, std::uint64_t offset);

// Flushes the stream and asks the system to put the file on the disk.
bool sync_to_disk(std::FILE* file);

// Has `handler` called on the signals that ask a program to stop (Ctrl-C,
// and where they exist termination and hang-up), except those the program
// was started with ignored.
void on_stop_signals(void (*handler)(int));

}  // namespace xor_console
