/*
 * Tracks borrows of the App in one signed integer and hands out guards that give their share back
 * when destroyed. The try_ forms test the state, change it and wrap shared_from_this() in a guard,
 * which keeps the cell alive as long as the guard. The plain forms go through them and end the
 * program on a conflict.
 */
#include "framework/app/app_cell.h"

#include <limits>
#include <string>

#include <fmt/format.h>

#include "base/panic.h"
#include "framework/app/app.h"

namespace brix {

namespace {

std::string describe(base::SourceLocation at) {
  return fmt::format("{}:{}:{}", at.file_name(), at.line(), at.column());
}

std::string_view kind_name(BorrowKind kind) { return kind == BorrowKind::Shared ? "shared" : "mutable"; }

}  // namespace

// A moved-from guard has a null cell_ and gives nothing back, so each borrow is released once
// however often its guard is moved.
AppRef::~AppRef() {
  if (cell_) --cell_->state_;
}

const App& AppRef::operator*() const { return *cell_->app_; }

// The mutable borrow excludes all others, so the state is -1 here and can simply be set to 0.
AppMut::~AppMut() {
  if (cell_) cell_->state_ = 0;
}

App& AppMut::operator*() const { return *cell_->app_; }

// Defined here because destroying the unique_ptr<App> needs App to be a complete type.
AppCell::~AppCell() = default;

void AppCell::record(BorrowKind kind, base::SourceLocation at) {
  record_location_ = at;
  record_kind_ = kind;
}

base::Error AppCell::borrow_error(BorrowKind attempted, base::SourceLocation at) const {
  std::string existing = record_location_ ? fmt::format("existing {} borrow group began at {}", kind_name(record_kind_),
                                                        describe(*record_location_))
                                          : std::string("origin unavailable");
  return base::Error(fmt::format("RefCell already borrowed: attempted {} App borrow at {}; {}", kind_name(attempted),
                                 describe(at), existing));
}

base::Result<AppMut> AppCell::try_borrow_mut(base::SourceLocation at) {
  if (state_ != 0) return borrow_error(BorrowKind::Mutable, at);
  state_ = -1;
  record(BorrowKind::Mutable, at);
  return AppMut(shared_from_this());
}

base::Result<AppRef> AppCell::try_borrow(base::SourceLocation at) {
  // Refuses while the state is -1, and also at the largest count, where the increment below would
  // overflow. With two shared borrows the state goes from 2 to 3.
  if (state_ < 0 || state_ == std::numeric_limits<int64_t>::max()) return borrow_error(BorrowKind::Shared, at);
  // The first borrow of a group records where the group began; later ones leave it.
  if (state_ == 0) record(BorrowKind::Shared, at);
  ++state_;
  return AppRef(shared_from_this());
}

AppMut AppCell::borrow_mut(base::SourceLocation at) {
  base::Result<AppMut> borrowed = try_borrow_mut(at);
  if (!borrowed) base::fatal(borrowed.error().to_string(), at);
  return std::move(borrowed).take();
}

AppRef AppCell::borrow(base::SourceLocation at) {
  base::Result<AppRef> borrowed = try_borrow(at);
  if (!borrowed) base::fatal(borrowed.error().to_string(), at);
  return std::move(borrowed).take();
}

// Takes no guard and leaves the state at 0, so a caller that gets true must still borrow the cell
// itself. A cell whose app_ is already null counts as gone too.
bool AppCell::try_borrow_for_window(const std::weak_ptr<AppCell>& weak, base::SourceLocation at) {
  std::shared_ptr<AppCell> cell = weak.lock();
  if (!cell || !cell->app_) return true;
  if (cell->state_ != 0) return false;
  cell->record(BorrowKind::Mutable, at);
  return true;
}

}  // namespace brix
