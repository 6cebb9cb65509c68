// The X11 pond on a thread of its own, for harnesses in the same process. The
// window lives on that thread; what other threads may read (the statistics,
// the state, the bobber) is copied out under a lock after each frame.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "pond/hosted_pond.h"
#include "pond/x11/pond_window.h"

namespace pond {
namespace {

class ThreadedPond : public HostedPond {
 public:
  ThreadedPond(const PondOptions& options, TRect outer, PondObservers observers)
      : window_(options, outer), frameObserver_(std::move(observers.Frame)) {
    if (observers.Input) window_.ObserveInput(std::move(observers.Input));
  }
  ~ThreadedPond() override { Stop(); }
  ThreadedPond(const ThreadedPond&) = delete;
  ThreadedPond& operator=(const ThreadedPond&) = delete;

  // True once the window shows its first frame.
  bool Start() {
    thread_ = std::thread([this] {
      // A window that never opened (no display) leaves windowId_ at 0.
      window_.Run([this] { return stop_.load(); }, [this] { Copy(); });
      const std::lock_guard lock(mutex_);
      closed_ = true;
      bobber_ = {};
      changed_.notify_all();
    });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return windowId_ != 0 || closed_; });
    return windowId_ != 0;
  }

  void Stop() override {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  Handle Window() const override {
    const std::lock_guard lock(mutex_);
    return closed_ ? 0 : windowId_;
  }
  PondStats Stats() const override {
    const std::lock_guard lock(mutex_);
    return stats_;
  }
  PondState State() const override {
    const std::lock_guard lock(mutex_);
    return state_;
  }
  TRect BobberOnScreen() const override {
    const std::lock_guard lock(mutex_);
    return bobber_;
  }

 private:
  // On the pond's thread, after each frame.
  void Copy() {
    {
      const std::lock_guard lock(mutex_);
      stats_ = window_.Model().Stats();
      state_ = window_.Model().State();
      bobber_ = window_.BobberOnScreen();
      windowId_ = window_.WindowId();
    }
    changed_.notify_all();
    if (frameObserver_) frameObserver_(window_.Model());
  }

  PondWindow window_;
  std::function<void(const PondModel&)> frameObserver_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;  // for what follows
  std::condition_variable changed_;
  Handle windowId_ = 0;
  bool closed_ = false;
  PondStats stats_;
  PondState state_ = PondState::Idle;
  TRect bobber_{};
};

}  // namespace

std::shared_ptr<HostedPond> StartPond(const PondOptions& options, TRect outer, PondObservers observers) {
  auto pond = std::make_shared<ThreadedPond>(options, outer, std::move(observers));
  if (!pond->Start()) return nullptr;
  return pond;
}

}  // namespace pond
