// The headless presenter: the key script on a virtual clock, snapshots, drive and
// printer faults, and the end when the script is used up.
#include "platform/presenters/headless.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/console/snapshot.h"
#include "platform/runtime_error.h"

namespace pix {

HeadlessPresenter::HeadlessPresenter(std::vector<ScriptItem> script, std::string snapDir, ScriptActions actions)
    : script_(std::move(script)), snapDir_(std::move(snapDir)), actions_(std::move(actions)) {}

void HeadlessPresenter::runAction(EgaModel& model, const ScriptItem& item) {
  switch (item.kind) {
    case ScriptItem::Kind::Snap:
    case ScriptItem::Kind::Peek:
      if (!snapDir_.empty()) writeSnapshot(model, snapDir_, item.name);
      break;
    case ScriptItem::Kind::Eject:
      if (actions_.eject) actions_.eject(item.drive);
      break;
    case ScriptItem::Kind::Insert:
      if (actions_.insert) actions_.insert(item.drive);
      break;
    case ScriptItem::Kind::Printer:
      if (actions_.printer) actions_.printer(item.fault);
      break;
    case ScriptItem::Kind::Key: break;
  }
}

void HeadlessPresenter::end(EgaModel& model) {
  if (!snapDir_.empty()) writeSnapshot(model, snapDir_, "final");
  throw ScriptEnded{};
}

std::optional<Key> HeadlessPresenter::nextKey(EgaModel& model, double deadline, bool asking) {
  silentSince_.reset();
  busySince_.reset();
  for (;;) {
    const ScriptItem* item = head();
    // Nothing more will ever come: a wait without end would never return.
    if (!item && std::isinf(deadline)) end(model);
    if (!item || !asking || item->time > deadline) {
      // Only time passes: a tone runs out, or nothing is due before the deadline.
      if (std::isinf(deadline)) throw std::logic_error("headless console: an endless wait that asks for no key");
      now_ = std::max(now_, deadline);
      return std::nullopt;
    }
    now_ = std::max(now_, item->time);
    ++next_;
    if (item->kind == ScriptItem::Kind::Key) return item->key;
    runAction(model, *item);
  }
}

bool HeadlessPresenter::peekReady(int fd) {
  const Steady::time_point t = Steady::now();
  if (!peekDue_) peekDue_ = t;
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) > 0) return false;  // what is on its way is drawn first
  auto seconds = [t](Steady::time_point since) { return std::chrono::duration<double>(t - since).count(); };
  return seconds(*silentSince_) >= kPeekQuietSeconds || seconds(*peekDue_) >= kPeekLongestSeconds;
}

Presenter::WakeResult HeadlessPresenter::waitFdOrKey(EgaModel& model, int fd, double deadline) {
  if (fd < 0) return busyKey(model);
  busySince_.reset();
  const Steady::time_point realStart = Steady::now();
  const double virtualStart = now_;
  if (!silentSince_) silentSince_ = realStart;
  auto elapsed = [](Steady::time_point since) {
    return std::chrono::duration<double>(Steady::now() - since).count();
  };
  auto follow = [&] { now_ = std::max(now_, virtualStart + elapsed(realStart)); };

  for (;;) {
    follow();
    // Only keys and peeks reach a running child program; any other action
    // waits until the Shell asks again, and so does every item behind it.
    const ScriptItem* item = head();
    const bool forChild = item && item->time > childSince_ &&
                          (item->kind == ScriptItem::Kind::Key || item->kind == ScriptItem::Kind::Peek);
    const bool due = forChild && item->time <= now_;
    if (due && item->kind == ScriptItem::Kind::Key) {
      ++next_;
      silentSince_ = Steady::now();
      return {Wake::Key, item->key};
    }
    if (due && peekReady(fd)) {
      ++next_;
      peekDue_.reset();
      runAction(model, *item);
      continue;
    }
    if (deadline <= now_) return {Wake::Deadline, {}};

    double wait = (forChild ? std::min(deadline, item->time) : deadline) - now_;
    // A due peek looks again soon for the pause it waits for.
    if (due) wait = std::min(deadline - now_, kPeekQuietSeconds / 4);
    // With nothing to come, a child that stays silent would wait forever.
    if (!forChild) wait = std::min(wait, std::max(0.0, silenceLimit_ - elapsed(*silentSince_)));
    const double target = now_ + wait;
    const int ms = int(std::min(std::ceil(wait * 1000), double(INT_MAX)));

    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, ms);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    if (n > 0) {
      follow();
      silentSince_ = Steady::now();
      return {Wake::Fd, {}};
    }
    now_ = std::max(now_, target);
    if (!forChild && elapsed(*silentSince_) >= silenceLimit_) end(model);
  }
}

Presenter::WakeResult HeadlessPresenter::busyKey(EgaModel& model) {
  // The platform works on its own (a batch file between two lines) and only
  // asks whether a key has come: the virtual clock follows the real time
  // since it last asked, so keys come while it works as they would.
  const Steady::time_point real = Steady::now();
  if (busySince_)
    now_ += std::chrono::duration<double>(real - *busySince_).count();
  else
    busyStart_ = real;
  busySince_ = real;
  const ScriptItem* item = head();
  if (item && item->kind == ScriptItem::Kind::Key && item->time > childSince_ && item->time <= now_) {
    ++next_;
    return {Wake::Key, item->key};
  }
  // Work that no key can reach any more would go on for ever.
  if (!item && std::chrono::duration<double>(real - busyStart_).count() >= silenceLimit_) end(model);
  return {Wake::Deadline, {}};
}

}  // namespace pix
