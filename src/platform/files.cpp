// Writing the run's files with every write checked, whole or not at all where
// the folder allows it; and telling whether two names are one file.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <unordered_map>

#include "platform/text.h"

namespace plat::detail {

namespace {

constexpr size_t buffer_size = 64 * 1024;
// Temporary names tried in a folder before giving up on it.
constexpr int max_temp_tries = 100;

// The temporary files being written, kept where a signal handler can read
// them without taking a lock: a slot is claimed, filled and then published,
// and emptied once its file is renamed or removed.
enum : int { slot_free, slot_busy, slot_published };
struct temp_slot {
  std::atomic<int> state{slot_free};
  char path[PATH_MAX];
};
static_assert(std::atomic<int>::is_always_lock_free);
temp_slot temp_slots[16];

int publish_temp(const std::string &path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < static_cast<int>(std::size(temp_slots)); i++) {
    int expected = slot_free;
    if (!temp_slots[i].state.compare_exchange_strong(expected, slot_busy)) continue;
    std::memcpy(temp_slots[i].path, path.c_str(), path.size() + 1);
    temp_slots[i].state.store(slot_published);
    return i;
  }
  return -1;  // more at once than ever happens: this one is not cleaned up after a second signal
}

void forget_temp(outfile *f) {
  if (f->temp_slot >= 0) temp_slots[f->temp_slot].state.store(slot_free);
  f->temp_slot = -1;
}

void reset(outfile *f) {
  forget_temp(f);
  *f = outfile{};
}

std::string folder_of(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Notes how the open descriptor takes its bytes.
void describe(outfile *f) {
  struct stat st {};
  f->regular = fstat(f->fd, &st) == 0 && S_ISREG(st.st_mode);
  f->seekable = lseek(f->fd, 0, SEEK_CUR) >= 0;
}

bool failed(std::string *why) {
  *why = std::strerror(errno);
  return false;
}

bool all_zero(const char *p, size_t n) {
  return n == 0 || (p[0] == 0 && !std::memcmp(p, p + 1, n - 1));
}

// Puts n bytes at `at`; zeros past what the file holds stay a hole.
void store(outfile *f, int64_t at, const char *p, size_t n) {
  if (f->error != 0 || n == 0) return;
  int64_t end = at + static_cast<int64_t>(n);
  if (f->regular && at >= f->stored && all_zero(p, n)) {
    f->size = std::max(f->size, end);
    return;
  }
  while (n > 0) {
    ssize_t done = f->seekable ? pwrite(f->fd, p, n, at) : write(f->fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      f->error = done < 0 ? errno : EIO;
      return;
    }
    p += done;
    at += done;
    n -= static_cast<size_t>(done);
  }
  f->stored = std::max(f->stored, end);
  f->size = std::max(f->size, end);
}

// A symbolic link to no file: writing through it would make a file somewhere
// else than the name says, and writing over it would lose the link.
constexpr const char *link_to_nothing = "it is a link to nothing";

bool links_to_nothing(const char *path) {
  struct stat st {};
  return lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && stat(path, &st) != 0;
}

}  // namespace

const char *outfile_unwritable(const std::string &path) {
  if (links_to_nothing(path.c_str())) return link_to_nothing;
  std::string folder = folder_of(path);
  struct stat st {};
  bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return "it is a folder";
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "no such folder";
  if (exists && access(path.c_str(), W_OK) != 0) return "it is not writable";
  if (access(folder.c_str(), W_OK) != 0 && !exists) return "its folder is not writable";
  return nullptr;
}

bool outfile_whole(outfile *f, const char *path, std::string *why) {
  reset(f);
  if (links_to_nothing(path)) {
    *why = link_to_nothing;
    return false;
  }
  f->path = path;
  f->final = path;
  struct stat st {};
  bool exists = stat(path, &st) == 0;
  if (exists) {
    // It must take writing itself, whether or not it is replaced.
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return failed(why);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!S_ISREG(st.st_mode)) {
      f->fd = fd;
      describe(f);
      return true;
    }
    char resolved[PATH_MAX];
    if (realpath(path, resolved) != nullptr) f->final = resolved;
    f->fd = fd;  // kept until the temporary file is there
  }
  // A short name, whatever the file's own: a name near the longest a folder
  // takes leaves no room for more. One left behind by an earlier run of the
  // same process number that never ended in order is passed over.
  static int counter = 0;
  std::string temp;
  int fd = -1;
  for (int tries = 0; tries < max_temp_tries && fd < 0; tries++) {
    temp = folder_of(f->final) + "/.quaffomat-" + std::to_string(getpid()) + "-" +
           std::to_string(counter++) + ".part";
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    int e = errno;
    if (exists && (e == EACCES || e == EPERM)) {
      // A folder that takes no new file: the file itself is written.
      if (ftruncate(f->fd, 0) != 0) {
        std::string reason = std::strerror(errno);
        outfile_discard(f);
        *why = reason;
        return false;
      }
      describe(f);
      return true;
    }
    if (f->fd >= 0) close(f->fd);
    reset(f);
    errno = e;
    return failed(why);
  }
  if (exists) {
    fchmod(fd, st.st_mode & 07777);
    close(f->fd);
  }
  f->fd = fd;
  f->temp = temp;
  f->temp_slot = publish_temp(temp);
  describe(f);
  return true;
}

bool outfile_in_place(outfile *f, const char *path, std::string *why) {
  reset(f);
  if (links_to_nothing(path)) {
    *why = link_to_nothing;
    return false;
  }
  f->path = path;
  f->final = path;
  f->fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
  if (f->fd >= 0) {
    f->created = true;
  } else if (errno == EEXIST) {
    f->fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  }
  if (f->fd < 0) {
    reset(f);
    return failed(why);
  }
  describe(f);
  return true;
}

void outfile_empty(outfile *f) {
  if (f->regular && ftruncate(f->fd, 0) != 0 && f->error == 0) f->error = errno;
}

void outfile_write(outfile *f, const void *bytes, size_t count) {
  if (f->error != 0 || count == 0) return;
  const char *p = static_cast<const char *>(bytes);
  if (f->buffer.empty()) f->buffer_at = f->pos;
  if (f->buffer.empty() && count >= buffer_size) {
    store(f, f->pos, p, count);
  } else {
    f->buffer.insert(f->buffer.end(), p, p + count);
    if (f->buffer.size() >= buffer_size) outfile_flush(f);
  }
  f->pos += static_cast<int64_t>(count);
  f->size = std::max(f->size, f->pos);
}

bool outfile_flush(outfile *f) {
  store(f, f->buffer_at, f->buffer.data(), f->buffer.size());
  f->buffer.clear();
  return f->error == 0;
}

bool outfile_seek(outfile *f, int64_t pos) {
  outfile_flush(f);
  if (!f->seekable) {
    if (f->error == 0) f->error = ESPIPE;
    return false;
  }
  f->pos = pos;
  return true;
}

int64_t outfile_read(outfile *f, int64_t pos, void *bytes, int64_t count) {
  outfile_flush(f);
  count = std::max<int64_t>(0, std::min(count, f->size - pos));
  char *p = static_cast<char *>(bytes);
  int64_t got = 0;
  while (got < count) {
    ssize_t n = pread(f->fd, p + got, static_cast<size_t>(count - got), pos + got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && f->error == 0) f->error = errno;  // said when the file is closed
    if (n <= 0) break;
    got += n;
  }
  std::memset(p + got, 0, static_cast<size_t>(count - got));  // a hole at the end
  return count;
}

bool outfile_close(outfile *f, std::string *why) {
  outfile_flush(f);
  if (f->error == 0 && f->regular && f->size > f->stored && ftruncate(f->fd, f->size) != 0)
    f->error = errno;
  if (close(f->fd) != 0 && f->error == 0 && errno != EINTR) f->error = errno;
  f->fd = -1;
  if (f->error == 0 && !f->temp.empty() && rename(f->temp.c_str(), f->final.c_str()) != 0)
    f->error = errno;
  if (f->error != 0) {
    *why = std::strerror(f->error);
    f->created = false;  // what was written in place stays
    outfile_discard(f);
    return false;
  }
  reset(f);
  return true;
}

void outfile_discard(outfile *f) {
  if (f->fd >= 0) close(f->fd);
  if (!f->temp.empty())
    unlink(f->temp.c_str());
  else if (f->created)
    unlink(f->path.c_str());
  reset(f);
}

void remove_temporary_files() {
  for (temp_slot &slot : temp_slots)
    if (slot.state.load() == slot_published) unlink(slot.path);
}

namespace {

// What a name stands for: the file it names where there is one, else the
// path it would be created at.
struct identity {
  bool device = false;  // a device: writing to it harms nothing else
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string resolved;
};

// Folders as realpath() gives them ("" for one it cannot resolve), each
// asked once: a script may name thousands of files in one folder.
using resolved_folders = std::unordered_map<std::string, std::string>;

identity identify(const named_file &f, resolved_folders *folders) {
  const std::string &path = f.path;
  identity id;
  struct stat st {};
  bool found = !f.output && path == "-" ? fstat(0, &st) == 0 : stat(path.c_str(), &st) == 0;
  if (found) {
    id.device = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    return id;
  }
  std::string folder = folder_of(path);
  auto known = folders->find(folder);
  if (known == folders->end()) {
    char resolved[PATH_MAX];
    known = folders->emplace(folder, realpath(folder.c_str(), resolved) ? resolved : "").first;
  }
  id.resolved = known->second.empty() ? path : known->second + "/" + name_of(path);
  return id;
}

// Orders identities so that the names of one file come together; devices
// are never one file with anything and are left out before.
bool before(const identity &a, const identity &b) {
  return std::tie(a.exists, a.dev, a.ino, a.resolved) <
         std::tie(b.exists, b.dev, b.ino, b.resolved);
}

bool same(const identity &a, const identity &b) { return !before(a, b) && !before(b, a); }

std::string name_for(const named_file &f) {
  return f.line > 0 ? "script line " + std::to_string(f.line) : f.who;
}

}  // namespace

void say_cannot_write(const char *what, const std::string &path, const std::string &why) {
  std::fprintf(stderr, "quaffomat: cannot write the %s %s: %s\n", what, printable(path).c_str(),
               why.c_str());
}

std::vector<named_file> files_of_the_options(const config &cfg) {
  std::vector<named_file> files;
  if (cfg.script_text == nullptr && cfg.script_path != nullptr)
    files.push_back({cfg.script_path, "--script", 0, false});
  if (cfg.trace_path != nullptr) files.push_back({cfg.trace_path, "--trace", 0, true});
  if (cfg.record_path != nullptr) files.push_back({cfg.record_path, "--record", 0, true});
  if (cfg.wav_path != nullptr) files.push_back({cfg.wav_path, "--wav", 0, true});
  if (cfg.gif_path != nullptr) files.push_back({cfg.gif_path, "--gif", 0, true});
  return files;
}

bool files_apart(const std::vector<named_file> &files) {
  std::vector<identity> ids;
  resolved_folders folders;
  for (const named_file &f : files) ids.push_back(identify(f, &folders));
  // The names of each file together, in the order given.
  std::vector<size_t> order;
  for (size_t i = 0; i < files.size(); i++)
    if (!ids[i].device) order.push_back(i);
  std::sort(order.begin(), order.end(), [&ids](size_t a, size_t b) {
    return before(ids[a], ids[b]) || (!before(ids[b], ids[a]) && a < b);
  });
  // The clash named is that of the first output (in the order given) that
  // names a file named before it, or an input named anywhere; with the first
  // such name. Of the names of one file, that output is the first name when
  // it is an output and an input follows it, else the first output after it.
  size_t clash_a = 0, clash_b = files.size();
  for (size_t g = 0, h; g < order.size(); g = h) {
    size_t first = order[g], input = files.size(), output = files.size();
    for (h = g + 1; h < order.size() && same(ids[first], ids[order[h]]); h++) {
      // (the names of one file come in the order given: the first is kept)
      size_t &kind = files[order[h]].output ? output : input;
      if (kind == files.size()) kind = order[h];
    }
    size_t a = first, b = output;
    if (files[first].output && input < files.size()) a = input, b = first;
    if (b < clash_b) clash_a = a, clash_b = b;
  }
  if (clash_b == files.size()) return true;
  // the later of the two is named: the line, or the option given last
  const named_file &first = files[std::min(clash_a, clash_b)];
  const named_file &second = files[std::max(clash_a, clash_b)];
  std::string path = printable(second.path);
  if (second.line > 0)
    std::fprintf(stderr, "script line %d: %s and %s name the same file: %s\n", second.line,
                 second.who.c_str(), name_for(first).c_str(), path.c_str());
  else
    std::fprintf(stderr, "quaffomat: %s and %s name the same file: %s\n", name_for(first).c_str(),
                 second.who.c_str(), path.c_str());
  return false;
}

}  // namespace plat::detail
