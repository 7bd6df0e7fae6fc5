#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/error.h"
#include "base/pass_key.h"
#include "base/result.h"
#include "base/source_location.h"

namespace brix {

class App;
class AppCell;

enum class BorrowKind : uint8_t { Shared, Mutable };

// A shared borrow of the App; released when dropped.
class AppRef {
 public:
  AppRef(AppRef&& other) noexcept : cell_(std::move(other.cell_)) {}
  AppRef& operator=(AppRef&&) = delete;
  ~AppRef();
  const App& operator*() const;
  const App* operator->() const { return &**this; }

 private:
  friend class AppCell;
  explicit AppRef(std::shared_ptr<AppCell> cell) : cell_(std::move(cell)) {}
  std::shared_ptr<AppCell> cell_;
};

// The one mutable borrow of the App; released when dropped.
class AppMut {
 public:
  AppMut(AppMut&& other) noexcept : cell_(std::move(other.cell_)) {}
  AppMut& operator=(AppMut&&) = delete;
  ~AppMut();
  App& operator*() const;
  App* operator->() const { return &**this; }

 private:
  friend class AppCell;
  explicit AppMut(std::shared_ptr<AppCell> cell) : cell_(std::move(cell)) {}
  std::shared_ptr<AppCell> cell_;
};

// The main-thread cell that holds the App. Code that is not already inside an App call
// (platform callbacks, tasks, window callbacks) keeps a weak reference, borrows the cell for
// one call and lets go. The cell remembers where the current group of borrows began, so
// that a conflicting borrow can say what it ran into.
class AppCell : public std::enable_shared_from_this<AppCell> {
 public:
  ~AppCell();

  base::Result<AppMut> try_borrow_mut(base::SourceLocation at = base::SourceLocation::current());
  base::Result<AppRef> try_borrow(base::SourceLocation at = base::SourceLocation::current());
  // As the try_ forms; a conflict is a broken contract that ends the program with the
  // borrow error as its message.
  AppMut borrow_mut(base::SourceLocation at = base::SourceLocation::current());
  AppRef borrow(base::SourceLocation at = base::SourceLocation::current());

  bool is_borrowed() const { return state_ != 0; }

  // Whether a window callback may enter the App now: true when the App is gone (the
  // caller then meets "app was released") or free, false while it is borrowed. A free
  // cell records this call site as the start of the next mutable borrow group.
  static bool try_borrow_for_window(const std::weak_ptr<AppCell>& cell,
                                    base::SourceLocation at = base::SourceLocation::current());

  // "RefCell already borrowed: attempted mutable App borrow at file:line:column; existing
  // shared borrow group began at file:line:column" (or "; origin unavailable").
  base::Error borrow_error(BorrowKind attempted, base::SourceLocation at) const;

 private:
  friend class App;
  friend class AppRef;
  friend class AppMut;

 public:
  // Only the App makes its cell.
  explicit AppCell(base::PassKey<App>) {}

 private:
  void record(BorrowKind kind, base::SourceLocation at);

  int64_t state_ = 0;  // 0 free, n > 0 shared borrows, -1 the mutable borrow
  std::optional<base::SourceLocation> record_location_;
  BorrowKind record_kind_ = BorrowKind::Mutable;
  std::unique_ptr<App> app_;
};

}  // namespace brix
