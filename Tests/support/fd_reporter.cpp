// A child for the spawner's tests: prints one line per open descriptor ("fd N TARGET", TARGET being
// what /proc says the descriptor refers to), then "session S", "parent P", "cwd DIR" and "ignored MASK"
// (the signals it ignores, as /proc shows them).
#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main() {
  DIR* listing = opendir("/proc/self/fd");
  if (!listing) return 1;
  std::string lines;
  while (const dirent* entry = readdir(listing)) {
    if (entry->d_name[0] == '.') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd == dirfd(listing)) continue;
    char target[PATH_MAX] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (readlink(link.c_str(), target, sizeof target - 1) < 0) continue;
    lines += "fd " + std::to_string(fd) + " " + target + "\n";
  }
  closedir(listing);
  char cwd[PATH_MAX] = {};
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = '?';
  std::string ignored = "?";
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("SigIgn:")) ignored = line.substr(line.find_first_not_of(" \t", 7));
  std::printf("%ssession %d\nparent %d\ncwd %s\nignored %s\n", lines.c_str(), static_cast<int>(getsid(0)),
              static_cast<int>(getppid()), cwd, ignored.c_str());
  return 0;
}
