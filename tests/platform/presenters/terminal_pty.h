#pragma once
// A pseudo-terminal for tests of the terminal presenter: the presenter gets
// the slave side, the test reads what it writes from the master side and
// types into it.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace pix::test {

class Pty {
 public:
  explicit Pty(int cols = 80, int rows = 25) {
    winsize ws{};
    ws.ws_col = (unsigned short)cols;
    ws.ws_row = (unsigned short)rows;
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) ADD_FAILURE() << "no pty";
  }
  ~Pty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  void resize(int cols, int rows) {
    winsize ws{};
    ws.ws_col = (unsigned short)cols;
    ws.ws_row = (unsigned short)rows;
    ::ioctl(master, TIOCSWINSZ, &ws);
  }

  void type(const std::string& s) { ASSERT_EQ(::write(master, s.data(), s.size()), ssize_t(s.size())); }

  // Reads from the master side until `text` has come; returns what came
  // before it and keeps what came after. The limit only keeps a broken
  // presenter from hanging the test run.
  std::string readUntil(const std::string& text) {
    for (;;) {
      const std::size_t at = pending_.find(text);
      if (at != std::string::npos) {
        std::string before = pending_.substr(0, at);
        pending_.erase(0, at + text.size());
        return before;
      }
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 20000) <= 0) {
        ADD_FAILURE() << "no " << testing::PrintToString(text) << " from the terminal";
        return pending_;
      }
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) {
        ADD_FAILURE() << "terminal closed before " << testing::PrintToString(text);
        return pending_;
      }
      pending_.append(buf, std::size_t(n));
    }
  }

  // Everything written to the terminal since the last call: a mark written
  // after it on the same side tells where that is.
  std::string output() {
    const std::string mark = "<mark " + std::to_string(++marks_) + ">";
    if (::write(slave, mark.data(), mark.size()) != ssize_t(mark.size())) ADD_FAILURE() << "mark not written";
    return readUntil(mark);
  }

  termios modes() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t;
  }

  int master = -1, slave = -1;

 private:
  std::string pending_;
  int marks_ = 0;
};

inline bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

inline bool isRaw(const termios& t) { return !(t.c_lflag & (ICANON | ECHO | ISIG)) && !(t.c_iflag & IXON); }

}  // namespace pix::test
