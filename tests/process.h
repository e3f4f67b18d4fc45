// Runs a program as a child process and collects what it printed.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "test_files.h"

namespace carcolor::testing {

struct ProcessResult {
  int exit_code = -1;  // -1 when ended by a signal
  std::string out;
  std::string err;
  int signal = 0;  // the signal that ended it, if one did
};

// A program started with its standard output and error captured and its
// standard input empty; `before_exec` runs in the child, for limits and the
// like. Wait() collects it.
class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {},
                        const std::function<void()>& before_exec = {})
      : out_path_(capture_ / "out"), err_path_(capture_ / "err") {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int in = ::open("/dev/null", O_RDONLY);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      for (const std::string& setting : extra_env) ::putenv(const_cast<char*>(setting.c_str()));
      if (before_exec) before_exec();
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (pid_ > 0) Wait();
  }

  pid_t pid() const { return pid_; }

  ProcessResult Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out_path_), ReadFile(err_path_),
            WIFSIGNALED(status) ? WTERMSIG(status) : 0};
  }

 private:
  TempDir capture_;
  std::string out_path_, err_path_;
  pid_t pid_ = -1;
};

inline ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {},
                                const std::function<void()>& before_exec = {}) {
  return ChildProcess(argv, extra_env, before_exec).Wait();
}

}  // namespace carcolor::testing
