/*
 * Makes a private temporary folder, writes inputs into it and removes it again; a failure to
 * create or write ends the process.
 */
#include "FuzzFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

FuzzFiles::FuzzFiles() {
  const bool shm = ::access("/dev/shm", W_OK) == 0;
  std::string pattern = std::string(shm ? "/dev/shm" : "/tmp") + "/ruvowf-fuzz-XXXXXX";
  // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
  if (!::mkdtemp(pattern.data())) {
    std::perror("ruvowf fuzz: mkdtemp");
    std::abort();
  }
  folder_ = pattern;
}

FuzzFiles::~FuzzFiles() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string FuzzFiles::Write(const std::string& name, const std::uint8_t* data, std::size_t size) {
  const std::string path = folder_ + "/" + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::size_t done = 0;
  // write may take fewer bytes than asked, so it is repeated from where it stopped.
  while (fd >= 0 && done < size) {
    const ssize_t put = ::write(fd, data + done, size - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  if (fd < 0 || done != size || ::close(fd) != 0) {
    std::perror("ruvowf fuzz: writing the input");
    std::abort();
  }
  return path;
}
