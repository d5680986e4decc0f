// The files a run writes, and the check that no two files of a run are one.
// Backends and the common code only; the machine never includes this file.
//
// A file is written whole or not at all where it can be: to a temporary name
// beside it, then renamed into place. Every write is checked; the first one
// that fails is remembered and the file is then a loss, reported once by
// whoever closes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat::detail {

struct outfile {
  std::string path;    // the name asked for
  std::string final;   // what the temporary file is renamed to (links followed)
  std::string temp;    // the temporary name beside it; empty when written in place
  int temp_slot = -1;  // where a signal handler finds it (see remove_temporary_files())
  int fd = -1;
  bool created = false;      // written in place, and there was no such file before
  bool regular = false;      // a plain file: long runs of zeros may be left as holes
  bool seekable = false;     // writes go where pos says; else one after the other
  int error = 0;             // errno of the first write that failed; 0 while none has
  int64_t pos = 0;           // where the next byte goes
  int64_t size = 0;          // the length of the file so far, holes included
  int64_t stored = 0;        // the bytes up to here are on the file; beyond, holes
  std::vector<char> buffer;  // bytes from buffer_at on, not yet written
  int64_t buffer_at = 0;
};

// Opens path to be written whole: a link to no file is refused; when it is
// there, it must open for writing itself; then the bytes go to a temporary
// file beside it, or, when its folder does not take one or path is not a
// plain file (a device, a pipe), straight to it. False with *why when it
// cannot be written.
bool outfile_whole(outfile *f, const char *path, std::string *why);
// Why outfile_whole() could not write path when the time comes, or null when
// it could, asked before the run, which must not touch the file yet: a file
// that is there must take writing; a new one needs a folder that takes it; a
// link must lead to a file.
const char *outfile_unwritable(const std::string &path);
// Opens path to be written as it goes (the trace), creating it when it is not
// there but leaving what it holds until outfile_empty(); a link to no file is
// refused.
bool outfile_in_place(outfile *f, const char *path, std::string *why);
// Empties a file opened in place, once nothing stands in the way of the run.
void outfile_empty(outfile *f);

void outfile_write(outfile *f, const void *bytes, size_t count);
// Moves where the next byte goes; false when the file cannot seek.
bool outfile_seek(outfile *f, int64_t pos);
// Reads back count bytes at pos (holes as zeros); the number read.
int64_t outfile_read(outfile *f, int64_t pos, void *bytes, int64_t count);
// Writes what is buffered. False once any write has failed.
bool outfile_flush(outfile *f);
// Writes the rest, closes the file and renames it into place. False with *why
// when any of it failed: then nothing is left under the temporary name, and
// a file written in place keeps what reached it.
bool outfile_close(outfile *f, std::string *why);
// Gives the file up: closes it and removes the temporary file, or the file
// itself when it was written in place and did not exist before.
void outfile_discard(outfile *f);

// Removes the temporary files of every file being written whole, for a
// process about to end at once (a second signal while the run ends); safe in
// a signal handler. Files written in place keep what reached them.
void remove_temporary_files();

// One file a run names: the script it reads, or a file it writes, and who
// names it: an option ("--trace"), or a script line (who "the screenshot").
struct named_file {
  std::string path;  // "-" for the script: standard input
  std::string who;
  int line;  // the script line that names it; 0 for an option
  bool output;
};

// Before anything is written: every output against every input and every
// other output, as the files they name (the same file under two names too;
// devices such as /dev/null aside). On a clash, one line on stderr names the
// two and the result is false.
bool files_apart(const std::vector<named_file> &files);
// One line on stderr: "cannot write the WHAT PATH: WHY", the path shown safely.
void say_cannot_write(const char *what, const std::string &path, const std::string &why);

// The files the run's options name: the script read from a file, the trace,
// the recording, the sound file and the GIF.
std::vector<named_file> files_of_the_options(const config &cfg);

}  // namespace plat::detail
